"""The velktrell module: loading, every method, errors, on the default
English speller and on small spellers built for the run."""

import json
import math
import os
import pathlib
import subprocess
import warnings

import pytest

import velktrell
from conftest import AMBIGUOUS_LENGTH


# ---------------------------------------------------------------------------
# Loading

def test_loads_a_path_given_as_str_or_path_like(spellers):
    for path in (str(spellers["words"]), spellers["words"]):
        speller = velktrell.Speller(path)
        assert speller.path == str(spellers["words"])
        assert speller.raw is False
        assert speller.spell("velk")
    assert repr(velktrell.Speller(spellers["words"], raw=True)) == (
        f"<velktrell.Speller {str(spellers['words'])!r} raw>")


@pytest.mark.parametrize("name,message", [
    ("missing", "Archive not OK: No such file or directory"),
    ("broken", "Archive not OK: Truncated ZIP file header"),
])
def test_a_bad_archive_raises_error_with_the_librarys_message(
        spellers, name, message):
    path = spellers["dir"] / f"{name}.zvelk"
    with pytest.raises(velktrell.Error) as raised:
        velktrell.Speller(path)
    assert str(raised.value) == message
    assert raised.value.path == str(path)


def test_error_is_an_exception_of_the_module():
    assert issubclass(velktrell.Error, Exception)
    assert velktrell.Error.__module__ == "velktrell"


def test_find_looks_names_up_as_velk_speller_does(spellers, monkeypatch):
    monkeypatch.setenv("VELKTRELL_PATH", f"/nonexistent:{spellers['dir']}")
    for name in ("xx-YY", "xx_YY"):
        assert velktrell.Speller.find(name).path == str(spellers["words"])
    # A name with a slash is a path, with or without the suffix.
    path = str(spellers["dir"] / "xx-YY")
    assert velktrell.Speller.find(path).path == path + ".zvelk"
    assert velktrell.Speller.find(path, raw=True).raw
    with pytest.raises(velktrell.Error) as raised:
        velktrell.Speller.find("qq-QQ")
    assert "no speller archive of that name in /nonexistent:" in str(
        raised.value)
    assert raised.value.path == "qq-QQ.zvelk"


def test_find_finds_the_default_english_speller_in_the_build_tree(en_us):
    # No VELKTRELL_PATH needed: the build tree's data directory is searched.
    env = dict(os.environ)
    env.pop("VELKTRELL_PATH", None)
    found = subprocess.run(
        [os.sys.executable, "-c",
         "import velktrell; print(velktrell.Speller.find('en_US').path)"],
        env=env, capture_output=True, text=True, check=True)
    assert pathlib.Path(found.stdout.strip()).name == "en-US.zvelk"


# ---------------------------------------------------------------------------
# Checking, suggesting and analysing

# (word, correct, correct when raw) by archive.
SPELL_CASES = {
    "en-US": [
        ("hello", True, True), ("Hello", True, False), ("HELLO", True, False),
        ("doesn't", True, True), ("doesn\u2019t", True, False),
        ("Americans", True, True),
        ("americans", False, False), ("wrld", False, False),
        ("", False, False)],
    "words": [
        ("velk", True, True), ("Velk", True, False), ("VELK", True, False),
        ("vElk", False, False), ("Paris", True, True),
        ("paris", False, False), ("PARIS", True, False),
        ("café", True, True), ("CAFÉ", True, False), ("cafe", False, False)],
}


@pytest.mark.parametrize("archive", SPELL_CASES)
def test_spell_folds_case_unless_raw(request, archive):
    path = (request.getfixturevalue("en_us") if archive == "en-US"
            else request.getfixturevalue("spellers")[archive])
    speller = velktrell.Speller(path)
    raw = velktrell.Speller(path, raw=True)
    for word, correct, raw_correct in SPELL_CASES[archive]:
        assert speller.spell(word) is correct, word
        assert raw.spell(word) is raw_correct, word


def test_suggest_ranks_lowest_weight_first(en_us):
    speller = velktrell.Speller(en_us)
    suggestions = speller.suggest("wrld")
    assert len(suggestions) == 10
    assert suggestions[0][0] == "world"
    assert all(isinstance(word, str) and isinstance(weight, float)
               for word, weight in suggestions)
    weights = [weight for _, weight in suggestions]
    assert weights == sorted(weights)
    assert speller.suggest("Wrld")[0][0] == "World"
    assert speller.suggest("WRLD")[0][0] == "WORLD"


def test_suggest_agrees_with_velk_speller(en_us):
    # Both unlimited in time and with the same count, on the same archive.
    words = ["wrld", "recieve", "teh", "acommodation", "Beleive", "xqzvbk"]
    speller = os.path.join(os.path.dirname(os.environ["VELK_BUILD"]),
                           "velk-speller")
    answered = subprocess.run(
        [speller, "--json", "--time-cutoff", "0", "--queue-limit", "5", en_us],
        input="\n".join(words) + "\n", capture_output=True, text=True,
        check=True)
    for word, line in zip(words, answered.stdout.splitlines()):
        expected = [(s["word"], s["weight"])
                    for s in json.loads(line)["suggestions"]]
        got = velktrell.Speller(en_us).suggest(word, limit=5)
        assert [w for w, _ in got] == [w for w, _ in expected], word
        for (_, a), (_, b) in zip(got, expected):
            assert a == pytest.approx(b, rel=1e-5)


def test_suggest_limits(spellers):
    speller = velktrell.Speller(spellers["words"], raw=True)
    everything = speller.suggest("velc", limit=None)
    words = [word for word, _ in everything]
    assert words[:2] == ["velk", "vela"]
    assert len(everything) >= 3
    best = everything[0][1]
    assert speller.suggest("velc", limit=1) == everything[:1]
    assert speller.suggest("velc", limit=0) == []
    # A limit past what the search can hold is no limit at all.
    assert speller.suggest("velc", limit=2**32 + 1) == everything
    assert speller.suggest("velc", limit=2**70) == everything
    assert speller.suggest("velc", limit=None, max_weight=best) == [
        s for s in everything if s[1] <= best]
    assert speller.suggest("velc", limit=None, max_weight=best / 2) == []
    assert speller.suggest("velc", limit=None, max_weight=math.inf) == \
        everything
    assert speller.suggest("velc", limit=None, beam=0) == [
        s for s in everything if s[1] == best]
    assert speller.suggest("velc", limit=None, time_cutoff=10) == everything
    assert speller.suggest("velk")[0][0] == "velk"  # correct words too


@pytest.mark.parametrize("arguments,error", [
    ({"limit": -1}, ValueError),
    ({"limit": 1.5}, TypeError),
    ({"limit": "3"}, TypeError),
    ({"max_weight": -0.5}, ValueError),
    ({"max_weight": math.nan}, ValueError),
    ({"max_weight": "1"}, TypeError),
    ({"beam": -1}, ValueError),
    ({"time_cutoff": 0}, ValueError),
    ({"time_cutoff": -1}, ValueError),
])
def test_suggest_refuses_bad_limits(spellers, arguments, error):
    speller = velktrell.Speller(spellers["words"])
    with pytest.raises(error):
        speller.suggest("velc", **arguments)
    with pytest.raises(error):
        speller.suggest_analyses("velc", **arguments)


def test_a_speller_without_error_model_checks_but_does_not_suggest(spellers):
    speller = velktrell.Speller(spellers["lexicon"])
    assert speller.spell("velk")
    assert not speller.spell("velc")
    assert speller.suggest("velc") == []
    assert speller.suggest_analyses("velc") == []
    assert speller.analyse("velk") == [("velk", pytest.approx(
        -math.log(10 / 32), rel=1e-4))]


def test_analyse(spellers):
    speller = velktrell.Speller(spellers["analyses"])
    assert speller.analyse("cat") == [("cat+N+Sg", 1.0), ("cat+V+Inf", 3.0)]
    assert speller.analyse("cats") == [("cat+N+Pl", 2.0)]
    assert speller.analyse("Cat") == speller.analyse("cat")
    assert velktrell.Speller(spellers["analyses"], raw=True).analyse(
        "Cat") == []
    assert speller.analyse("dog") == []


def test_suggest_analyses_ranks_by_analysis_weight(spellers):
    speller = velktrell.Speller(spellers["analyses"])
    assert speller.suggest_analyses("cta") == [
        ("cat", "cat+N+Sg", 1.0), ("car", "car+N+Sg", 1.5),
        ("cats", "cat+N+Pl", 2.0), ("cat", "cat+V+Inf", 3.0),
        ("cot", "cot+N+Sg", 4.0)]
    # The limit is that of the suggestion search: the two best suggestions
    # (cats and car tie, car comes first), with all their analyses.
    assert speller.suggest_analyses("cta", limit=2) == [
        ("cat", "cat+N+Sg", 1.0), ("car", "car+N+Sg", 1.5),
        ("cat", "cat+V+Inf", 3.0)]
    assert speller.suggest_analyses("Cta")[0] == ("Cat", "cat+N+Sg", 1.0)


# velk-speller's default --analysis-limit (kDefaultAnalysisLimit).
DEFAULT_ANALYSIS_LIMIT = 1000
AMBIGUOUS_WORD = "a" * AMBIGUOUS_LENGTH
EVERY_ANALYSIS = 2 ** AMBIGUOUS_LENGTH


def check_ambiguous(analyses, count):
    """`count` distinct analyses of AMBIGUOUS_WORD, each weighing its b."""
    assert len(analyses) == count
    assert len(set(analyses)) == count
    for analysis, weight in analyses:
        assert len(analysis) == AMBIGUOUS_LENGTH
        assert set(analysis) <= {"a", "b"}
        assert weight == analysis.count("b")


@pytest.mark.parametrize("raw", [False, True])
@pytest.mark.parametrize("arguments,count,warns", [
    ({}, DEFAULT_ANALYSIS_LIMIT, True),
    ({"max_analyses": 10}, 10, True),
    ({"max_analyses": EVERY_ANALYSIS - 1}, EVERY_ANALYSIS - 1, True),
    ({"max_analyses": EVERY_ANALYSIS}, EVERY_ANALYSIS, False),
    ({"max_analyses": None}, EVERY_ANALYSIS, False),
    ({"max_analyses": 2 ** 70}, EVERY_ANALYSIS, False),
    ({"max_analyses": 0}, 0, False),
])
def test_analyses_stop_at_the_bound_with_a_warning(ambiguous, raw, arguments,
                                                   count, warns):
    speller = velktrell.Speller(ambiguous, raw=raw)
    misspelling = AMBIGUOUS_WORD + "a"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        check_ambiguous(speller.analyse(AMBIGUOUS_WORD, **arguments), count)
        suggested = speller.suggest_analyses(misspelling, **arguments)
    assert {word for word, _, _ in suggested} <= {AMBIGUOUS_WORD}
    check_ambiguous([(a, w) for _, a, w in suggested], count)
    messages = [str(w.message) for w in caught
                if issubclass(w.category, velktrell.AnalysisLimitWarning)]
    assert len(caught) == len(messages)
    if warns:
        bound = arguments.get("max_analyses", DEFAULT_ANALYSIS_LIMIT)
        assert messages == [
            f"{AMBIGUOUS_WORD}: more than {bound} analyses; {bound} of them "
            "are returned (max_analyses=None lifts the bound)",
            f"{misspelling}: a suggestion has more than {bound} analyses; "
            f"{bound} of each are returned (max_analyses=None lifts the "
            "bound)"]
    else:
        assert messages == []


def test_the_analysis_bound_warning_can_be_an_error(ambiguous):
    speller = velktrell.Speller(ambiguous)
    assert issubclass(velktrell.AnalysisLimitWarning, UserWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error", velktrell.AnalysisLimitWarning)
        with pytest.raises(velktrell.AnalysisLimitWarning):
            speller.analyse(AMBIGUOUS_WORD, max_analyses=5)
        # The speller is still usable.
        assert len(speller.analyse(AMBIGUOUS_WORD, max_analyses=None)) == \
            EVERY_ANALYSIS


@pytest.mark.parametrize("value,error", [
    (-1, ValueError),
    (1.5, TypeError),
    ("3", TypeError),
])
def test_analyses_refuse_bad_bounds(ambiguous, value, error):
    speller = velktrell.Speller(ambiguous)
    with pytest.raises(error):
        speller.analyse(AMBIGUOUS_WORD, max_analyses=value)
    with pytest.raises(error):
        speller.suggest_analyses(AMBIGUOUS_WORD, max_analyses=value)


def test_suggest_analyses_on_the_default_english_speller(en_us):
    entries = velktrell.Speller(en_us).suggest_analyses("wrld", limit=3)
    assert {word for word, _, _ in entries} == {"world", "World", "wild"}
    weights = [weight for _, _, weight in entries]
    assert weights == sorted(weights)


def test_metadata(en_us, spellers):
    assert velktrell.Speller(spellers["words"]).metadata == {
        "locale": "xx-YY",
        "title": {"xx-YY": "Test speller"},
        "description": {"xx-YY": "Nine words"},
        "version": "1.2",
        "date": "2024-05-01",
        "producer": "the tests",
    }
    english = velktrell.Speller(en_us).metadata
    assert english["locale"] == "en-US"
    assert english["title"] == {"en-US": "English (United States)"}
    assert english["producer"] == "velktrell"
    # A copy: changing it changes nothing.
    english["locale"] = "fr"
    assert velktrell.Speller(en_us).metadata["locale"] == "en-US"


# ---------------------------------------------------------------------------
# Text in and out

def test_words_are_str_in_and_out(spellers):
    speller = velktrell.Speller(spellers["words"])
    assert speller.suggest("naive")[0][0] == "naïve"
    assert speller.suggest("Cafe")[0][0] == "Café"
    assert speller.spell("naïve")


@pytest.mark.parametrize("word,error", [
    (b"velk", TypeError),
    (None, TypeError),
    ("velk\0zzz", ValueError),  # the library would stop at the NUL
    ("\ud800", UnicodeEncodeError),
])
def test_words_that_are_not_text_are_refused(spellers, word, error):
    speller = velktrell.Speller(spellers["words"])
    for method in (speller.spell, speller.suggest, speller.analyse,
                   speller.suggest_analyses):
        with pytest.raises(error):
            method(word)
