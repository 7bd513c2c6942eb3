"""The velktrell provider through Enchant's real clients: enchant-lsmod-2,
enchant-2 (-l and -a) and Python's enchant module.

Run by with-provider.sh, which makes the module visible in Enchant's module
directory. ENCHANT_CONFIG_DIR points at the build tree's configuration,
whose ordering file puts velktrell first; VELKTRELL_PATH is set per test.
The environment also names velk-build, velk-speller, the build tree's data
directory (with the default English speller) and the bundled sample text.
"""

import os
import shutil
import subprocess
import zipfile

import pytest

VELK_BUILD = os.environ["VELK_BUILD"]
VELK_SPELLER = os.environ["VELK_SPELLER"]
DATA_DIR = os.environ["VELK_DATA_DIR"]
EN_US = os.path.join(DATA_DIR, "en-US.zvelk")
CONFIG_DIR = os.environ["ENCHANT_CONFIG_DIR"]

# Words of the small speller; "lamp" is an English word too.
SMALL_WORDS = ["velk", "trell", "zork", "grue", "lamp", "lantern"]

# Running text without addresses (Enchant's tokenizer, unlike
# velk-speller's, does not skip them): hyphenated words, numbers, case
# patterns and apostrophes, and six misspellings.
SAMPLE_TEXT = """\
Spell checkers are usefull tools. This one was bilt in 2024 on weighted
finite-state transducers: the lexicon acepts the corect words, and the error
model rewrites a mispelled word into the words it was most likely meant to
be. It doesn't mind UPPER CASE or Title Case, and it recieves well-known
hyphenated words as they come.
"""
SAMPLE_MISSPELLINGS = ["usefull", "bilt", "acepts", "corect", "mispelled",
                       "recieves"]


def run(command, text=None, **env):
    """Runs a client with VELKTRELL_PATH and ENCHANT_CONFIG_DIR as given
    (None leaves the inherited value); returns the completed process, which
    no sanitizer complained about."""
    environment = dict(os.environ)
    if "VELK_CLIENT_ASAN_OPTIONS" in environment:
        environment["ASAN_OPTIONS"] = environment["VELK_CLIENT_ASAN_OPTIONS"]
    for name, value in env.items():
        if value is not None:
            environment[name] = value
    result = subprocess.run(command, input=text, capture_output=True,
                            text=True, env=environment, timeout=120)
    assert "Sanitizer" not in result.stderr, result.stderr
    return result


@pytest.fixture(scope="module")
def spellers(tmp_path_factory):
    """A directory of small spellers: zz-QQ (a made-up language), a copy of
    it whose archive makes the library print warnings as it loads, and a
    broken archive."""
    directory = tmp_path_factory.mktemp("spellers")
    words = directory / "words.txt"
    words.write_text("\n".join(SMALL_WORDS) + "\n")
    small = directory / "zz-QQ.zvelk"
    subprocess.run([VELK_BUILD, "speller", str(words), "-o", str(small),
                    "--locale", "zz-QQ", "--title", "Test"],
                   check=True, capture_output=True)
    # The same transducers under ids that are not "default", with a member
    # the library does not know: it warns about both on standard error.
    with zipfile.ZipFile(small) as source, \
            zipfile.ZipFile(directory / "qq-XX.zvelk", "w") as noisy:
        for member in source.namelist():
            renamed = member.replace(".default.", ".other.")
            noisy.writestr(renamed, source.read(member))
        noisy.writestr("readme.txt", "not a transducer")
    (directory / "yy-YY.zvelk").write_bytes(b"not an archive at all")
    return directory


def search_path(spellers):
    return f"{spellers}:{DATA_DIR}"


def test_enchant_loads_the_provider():
    listed = run(["enchant-lsmod-2"]).stdout.splitlines()
    assert "velktrell (Velktrell weighted finite-state speller)" in listed


def test_lsmod_lists_every_archive_as_a_dictionary(spellers):
    result = run(["enchant-lsmod-2", "-list-dicts"],
                 VELKTRELL_PATH=search_path(spellers))
    ours = {line for line in result.stdout.splitlines()
            if line.endswith(" (velktrell)")}
    # The broken archive is listed too: it is found, and only loading it
    # fails. en_US and en_GB are the build's English spellers.
    assert ours == {"en_US (velktrell)", "en_GB (velktrell)",
                    "zz_QQ (velktrell)", "qq_XX (velktrell)",
                    "yy_YY (velktrell)"}
    assert result.stderr == ""


def test_the_ordering_file_puts_velktrell_first(tmp_path):
    assert run(["enchant-lsmod-2", "-lang", "en_US"],
               VELKTRELL_PATH=DATA_DIR).stdout.strip() == "en_US (velktrell)"
    # Without it, another provider may answer for en_US (when one has an
    # English dictionary), and velktrell still answers for what only it has.
    others = run(["enchant-lsmod-2", "-lang", "en_US"],
                 VELKTRELL_PATH=DATA_DIR, ENCHANT_CONFIG_DIR=str(tmp_path))
    assert others.stdout.strip() in {"en_US (velktrell)", "en_US (aspell)",
                                     "en_US (hunspell)", "en_US (nuspell)"}


@pytest.mark.parametrize("tag,found", [
    ("en_US", "en_US"),
    ("en-US", "en_US"),
    ("en", "en"),        # falls back to en-US.zvelk
    ("zz_QQ", "zz_QQ"),
    ("zz", "zz"),        # falls back to zz-QQ.zvelk
])
def test_tags_follow_enchants_conventions(spellers, tag, found):
    result = run(["enchant-lsmod-2", "-lang", tag],
                 VELKTRELL_PATH=search_path(spellers))
    assert result.stdout.strip() == f"{found} (velktrell)"


def test_list_mode_finds_what_velk_speller_finds(tmp_path):
    sample = tmp_path / "sample.txt"
    sample.write_text(SAMPLE_TEXT)
    enchant = run(["enchant-2", "-d", "en_US", "-l", str(sample)],
                  VELKTRELL_PATH=DATA_DIR)
    velk = run([VELK_SPELLER, "-d", "en-US", "-l"], text=SAMPLE_TEXT,
               VELKTRELL_PATH=DATA_DIR)
    assert enchant.returncode == 0, enchant.stderr
    assert enchant.stderr == ""
    assert enchant.stdout.split() == SAMPLE_MISSPELLINGS
    assert velk.stdout.split() == SAMPLE_MISSPELLINGS


def test_list_mode_on_the_bundled_sample_text():
    # Enchant splits https://example.org/path into words; everything else
    # agrees with velk-speller.
    sample = os.environ["VELK_SAMPLE_TEXT"]
    enchant = run(["enchant-2", "-d", "en_US", "-l", sample],
                  VELKTRELL_PATH=DATA_DIR).stdout.split()
    with open(sample) as text:
        velk = run([VELK_SPELLER, "-d", "en-US", "-l"], text=text.read(),
                   VELKTRELL_PATH=DATA_DIR).stdout.split()
    assert velk
    assert [word for word in enchant if word != "https"] == velk


def test_pipe_mode_suggests_what_velk_speller_suggests():
    # One word a line, so that both count offsets alike; the provider's
    # time budget, so that both search alike.
    misspellings = "wrld\nhello\nRecieve\nWRLD\nteh\nxqzvbk\n"
    enchant = run(["enchant-2", "-d", "en_US", "-a"], text=misspellings,
                  VELKTRELL_PATH=DATA_DIR)
    velk = run([VELK_SPELLER, "-d", "en-US", "-a", "--time-cutoff", "0.1"],
               text=misspellings, VELKTRELL_PATH=DATA_DIR)
    assert enchant.returncode == 0, enchant.stderr
    assert enchant.stderr == ""
    answers = [line for line in enchant.stdout.splitlines() if line]
    assert answers[0].startswith("@(#) International Ispell")
    assert answers[1].startswith("& wrld 10 0: world, ")
    assert answers[2] == "*"
    assert answers[3].startswith("& Recieve 10 0: Receive, ")
    assert answers[4].startswith("& WRLD 10 0: WORLD, ")
    assert answers[6] == "# xqzvbk 0"
    assert answers[1:] == [line for line in velk.stdout.splitlines()[1:]
                           if line]


def test_pipe_mode_fixes_the_wrong_part_of_a_hyphenated_word():
    # Enchant hands the word over whole; velk-speller would check "knwn"
    # on its own.
    enchant = run(["enchant-2", "-d", "en_US", "-a"],
                  text="well-knwn\nwell-known\n", VELKTRELL_PATH=DATA_DIR)
    answers = [line for line in enchant.stdout.splitlines() if line]
    assert answers[1].startswith("& well-knwn 10 0: well-known, ")
    assert answers[2] == "*"


def test_a_language_alone_checks_with_its_first_archive(spellers):
    result = run(["enchant-2", "-d", "zz", "-l"],
                 text="velk trell zork velc grue lamp\n",
                 VELKTRELL_PATH=search_path(spellers))
    assert result.stdout.split() == ["velc"]


@pytest.fixture(scope="module")
def german(tmp_path_factory):
    """A directory holding de-DE.zvelk as the hunspell-spellers target lays
    it out: built by "velk-build hunspell" from de_DE.aff and de_DE.dic, a
    tiny compounding dictionary."""
    directory = tmp_path_factory.mktemp("german")
    aff = directory / "de_DE.aff"
    dic = directory / "de_DE.dic"
    aff.write_text("SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n"
                   "COMPOUNDFLAG Y\nCOMPOUNDMIN 3\n")
    dic.write_text("4\nDampf/Y\nschiff/Y\nfahrt/Y\nTür/Y\n")
    spellers = directory / "spellers"
    spellers.mkdir()
    subprocess.run([VELK_BUILD, "hunspell", str(aff), str(dic), "-o",
                    str(spellers / "de-DE.zvelk"), "--locale", "de-DE"],
                   check=True, capture_output=True)
    return spellers


def test_a_speller_built_from_a_hunspell_dictionary_is_found(german):
    path = f"/nonexistent:{german}"
    assert run(["enchant-lsmod-2", "-lang", "de_DE"],
               VELKTRELL_PATH=path).stdout.strip() == "de_DE (velktrell)"
    text = "Dampfschiff Dampfschifffahrt Dampfschiffahrt Dampfschif Tür Türe\n"
    enchant = run(["enchant-2", "-d", "de_DE", "-l"], text=text,
                  VELKTRELL_PATH=path)
    velk = run([VELK_SPELLER, "-d", "de_DE", "-l"], text=text,
               VELKTRELL_PATH=path)
    assert enchant.returncode == 0, enchant.stderr
    assert enchant.stdout.split() == ["Dampfschiffahrt", "Dampfschif", "Türe"]
    assert velk.stdout.split() == enchant.stdout.split()
    suggested = run(["enchant-2", "-d", "de_DE", "-a"], text="Dampfschif\n",
                    VELKTRELL_PATH=path).stdout.splitlines()
    assert suggested[1].startswith("& Dampfschif "), suggested
    assert suggested[1].split(": ")[1].startswith("Dampfschiff, "), suggested


def test_the_librarys_warnings_stay_off_the_clients_streams(spellers):
    text = "velk trell velc\n"
    # velk-speller shows that this archive makes the library talk ...
    velk = run([VELK_SPELLER, "-l", str(spellers / "qq-XX.zvelk")],
               text=text)
    assert "readme.txt" in velk.stderr
    # ... and through Enchant nothing but the answer appears.
    result = run(["enchant-2", "-d", "qq_XX", "-l"], text=text,
                 VELKTRELL_PATH=str(spellers))
    assert result.returncode == 0
    assert result.stdout == "velc\n"
    assert result.stderr == ""


def test_a_broken_archive_is_no_dictionary(spellers):
    result = run(["enchant-2", "-d", "yy_YY", "-l"], text="velk\n",
                 VELKTRELL_PATH=str(spellers))
    assert result.returncode != 0
    assert result.stdout == ""
    # Enchant's own complaint, one line, and nothing from the library.
    assert len(result.stderr.splitlines()) == 1
    assert "yy_YY" in result.stderr
    assert "Archive" not in result.stderr


# ---------------------------------------------------------------------------
# Python's enchant module in this process. VELKTRELL_PATH is read at every
# request, ENCHANT_CONFIG_DIR when a broker is made.

@pytest.fixture
def broker(monkeypatch, tmp_path, spellers):
    """A broker over a copy of the build tree's configuration, so that
    personal words go into a scratch directory."""
    config = tmp_path / "config"
    shutil.copytree(CONFIG_DIR, config)
    monkeypatch.setenv("ENCHANT_CONFIG_DIR", str(config))
    monkeypatch.setenv("VELKTRELL_PATH", search_path(spellers))
    import enchant
    return enchant.Broker()


def test_pyenchant_checks_and_suggests_through_the_provider(broker):
    dictionary = broker.request_dict("en_US")
    assert dictionary.provider.name == "velktrell"
    for word, correct in [("hello", True), ("Hello", True), ("HELLO", True),
                          ("wrld", False), ("doesn't", True),
                          ("doesn\u2019t", True),
                          ("well-known", True), ("1984", True),
                          ("recieve", False)]:
        assert dictionary.check(word) is correct, word
    assert dictionary.suggest("wrld")[0] == "world"
    assert dictionary.suggest("Recieve")[0] == "Receive"
    assert 0 < len(dictionary.suggest("wrld")) <= 10
    assert ("en_US", "velktrell") in [
        (tag, provider.name) for tag, provider in broker.list_dicts()]
    assert broker.dict_exists("zz")
    assert not broker.dict_exists("xx")


def test_pyenchant_hands_session_words_to_the_provider(broker):
    dictionary = broker.request_dict("en_US")
    assert not dictionary.check("frobnicate-lamp")
    dictionary.add_to_session("frobnicate")
    assert dictionary.check("frobnicate")
    # Enchant's own session list knows "frobnicate" alone; the hyphenated
    # word is accepted only because the provider knows it too.
    assert dictionary.check("frobnicate-lamp")
    assert dictionary.check("FROBNICATE-LAMP")


def test_pyenchant_personal_words_last_beyond_the_session(broker):
    import enchant
    dictionary = broker.request_dict("zz_QQ")
    assert not dictionary.check("zorkmid")
    dictionary.add("zorkmid")
    assert dictionary.check("zorkmid")
    assert dictionary.check("zorkmid-lamp")
    del dictionary
    # A new broker, a new session: Enchant kept the word in its list.
    later = enchant.Broker().request_dict("zz_QQ")
    assert later.provider.name == "velktrell"
    assert later.check("zorkmid")


def test_pyenchant_reports_a_missing_or_broken_dictionary(broker):
    import enchant
    for tag in ["xx_XX", "yy_YY"]:
        with pytest.raises(enchant.errors.DictNotFoundError):
            broker.request_dict(tag)
