"""Fixtures of the velktrell module's tests: the default English speller of
the build tree and small spellers built with velk-build for the run."""

import itertools
import os
import subprocess

import pytest

VELK_BUILD = os.environ["VELK_BUILD"]
EN_US = os.environ["VELK_EN_US"]


def velk_build(*args):
    subprocess.run([VELK_BUILD, *map(str, args)], check=True,
                   capture_output=True)


@pytest.fixture(scope="session")
def en_us():
    if not os.path.exists(EN_US):
        pytest.skip(f"{EN_US} is not built")
    return EN_US


@pytest.fixture(scope="session")
def spellers(tmp_path_factory):
    """Paths of small spellers:
    words     a lexicon with counts, non-ASCII and capitalised words, and
              an edit error model; with full metadata
    analyses  surface forms with weighted analyses
    lexicon   a lexicon without an error model
    broken    a file that is no archive
    """
    directory = tmp_path_factory.mktemp("spellers")
    counts = directory / "words.tsv"
    counts.write_text("velk\t10\nvelks\t4\nvela\t2\nelk\t1\ntrell\t5\n"
                      "café\t3\nnaïve\t3\nParis\t2\nparse\t2\n")
    velk_build("speller", counts, "--counts", "-o", directory / "xx-YY.zvelk",
               "--locale", "xx-YY", "--title", "Test speller",
               "--description", "Nine words", "--version", "1.2",
               "--date", "2024-05-01", "--producer", "the tests")

    analyses = directory / "analyses.tsv"
    analyses.write_text("cat\tcat+N+Sg\t1\ncats\tcat+N+Pl\t2\n"
                        "cat\tcat+V+Inf\t3\ncar\tcar+N+Sg\t1.5\n"
                        "cot\tcot+N+Sg\t4\n")
    velk_build("speller", analyses, "--analyses",
               "--multichar", "+N,+Sg,+Pl,+V,+Inf",
               "-o", directory / "analyses.zvelk")

    velk_build("lexicon", counts, "--counts", "-o", directory / "words.lex")
    velk_build("archive", "-o", directory / "lexicon.zvelk",
               "--acceptor", directory / "words.lex")

    (directory / "broken.zvelk").write_bytes(b"PK\x03\x04 and then nothing")
    return {
        "dir": directory,
        "words": directory / "xx-YY.zvelk",
        "analyses": directory / "analyses.zvelk",
        "lexicon": directory / "lexicon.zvelk",
        "broken": directory / "broken.zvelk",
    }


# The word of the ambiguous speller: AMBIGUOUS_LENGTH letters "a", with
# 2 ** AMBIGUOUS_LENGTH analyses.
AMBIGUOUS_LENGTH = 12


@pytest.fixture(scope="session")
def ambiguous(tmp_path_factory):
    """A speller whose one word, "a" * AMBIGUOUS_LENGTH, reads each "a" as
    "a" (weight 0) or "b" (weight 1), so that its analyses are every string
    of a and b of its length; one edit away from it words are corrected."""
    directory = tmp_path_factory.mktemp("ambiguous")
    att = directory / "lexicon.att"
    with open(att, "w") as out:
        for state in range(AMBIGUOUS_LENGTH):
            out.write(f"{state}\t{state + 1}\ta\ta\t0\n"
                      f"{state}\t{state + 1}\ta\tb\t1\n")
        out.write(f"{AMBIGUOUS_LENGTH}\n")
    velk_build("att", att, "-o", directory / "lexicon.velk")
    velk_build("errmodel", "--alphabet", "a", "--edits", 1,
               "-o", directory / "errmodel.velk")
    velk_build("archive", "-o", directory / "ambiguous.zvelk",
               "--acceptor", directory / "lexicon.velk",
               "--errmodel", directory / "errmodel.velk")
    return directory / "ambiguous.zvelk"


# A word whose search in the heavy speller takes about a quarter of a second
# (more under the sanitizers).
HEAVY_WORD = "abcdeabcd"


@pytest.fixture(scope="session")
def heavy(tmp_path_factory):
    """A speller whose searches are long: every string of one to six of the
    letters a to e, and up to five edits."""
    directory = tmp_path_factory.mktemp("heavy")
    words = directory / "words.txt"
    with open(words, "w") as out:
        for length in range(1, 7):
            for letters in itertools.product("abcde", repeat=length):
                out.write("".join(letters) + "\n")
    velk_build("speller", words, "--edits", 5, "-o", directory / "heavy.zvelk")
    return directory / "heavy.zvelk"
