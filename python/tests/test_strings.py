import pytest

import qmx


def test_search_reports_one_based_inclusive_positions():
    g = qmx.TGrep("b+c")
    m = g.search("aabbbcx")
    assert (m.start, m.end, m.text, m.group()) == (3, 6, "bbbc", "bbbc")
    assert g.search("aabbbcx", start=4).start == 4
    assert g.search("xyz") is None


def test_finditer_and_findall_give_non_overlapping_matches_in_order():
    g = qmx.TGrep("[0-9]+")
    text = "a1 b22 c333 d"
    spans = [(m.start, m.end, m.text) for m in g.finditer(text)]
    assert spans == [(2, 2, "1"), (5, 6, "22"), (9, 11, "333")]
    assert [m.text for m in g.findall(text)] == ["1", "22", "333"]
    assert [m.text for m in g.finditer(text, start=5)] == ["22", "333"]


def test_finditer_ends_on_patterns_that_match_empty():
    g = qmx.TGrep("x*")
    matches = list(g.finditer("abc"))
    assert 1 <= len(matches) <= 4  # never loops forever
    assert all(m.end == m.start - 1 or m.text for m in matches)


def test_ignore_case_and_anchors():
    g = qmx.TGrep("^abc$", ignore_case=True)
    assert g.match_string("ABC")
    assert not g.match_string("xABC")
    g.ignore_case = False
    assert not g.match_string("ABC")


def test_non_ascii_text_keeps_positions():
    g = qmx.TGrep("ü+")
    m = g.search("Grüüße")
    assert (m.start, m.end) == (3, 4)


@pytest.mark.parametrize(
    "pattern, number",
    [("*a", 1), ("a^", 2), ("a$b", 3), ("[]", 4), ("a]", 6), ("a)", 8), ("a**", 9), ("a" * 256, 11)],
)
def test_compile_errors_carry_the_engine_number_and_text(pattern, number):
    with pytest.raises(qmx.GrepError) as info:
        qmx.TGrep(pattern)
    assert info.value.number == number
    assert info.value.text == qmx.grep_error_text(number)
    assert info.value.text and info.value.text in str(info.value)
    assert isinstance(info.value, qmx.StringlError) and isinstance(info.value, ValueError)


def test_a_failed_pattern_change_keeps_the_previous_pattern():
    g = qmx.TGrep("ab")
    with pytest.raises(qmx.GrepError):
        g.pattern = "[]"
    assert g.pattern == "ab"
    assert g.match_string("xaby") and not g.match_string("xy")


def test_matching_filters_many_lines():
    g = qmx.TGrep("q[aeiou]+z")
    lines = ["xquz", "qz", "aqaaez", "", "QUZ"]
    assert g.matching(lines) == ["xquz", "aqaaez"]
    assert g.matching(iter(lines)) == ["xquz", "aqaaez"]
    with pytest.raises(TypeError):
        g.matching(["ok", 3])


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: qmx.strff(3.14159, -8, 2), "00003.14"),
        (lambda: qmx.strff(-12.5, -8, 2), "-0012.50"),
        (lambda: qmx.auto_format_data(123.456, 4), "123.5"),
        (lambda: qmx.auto_format_data(0.0123, 3), "1.23E-02"),
        (lambda: qmx.auto_format_data(0.5, 3, True), "0,50"),
        (lambda: qmx.time_string(3723.5, 0), "01:02:03.50"),
        (lambda: qmx.bool_to_str(True, 6), "YES"),
        (lambda: qmx.tristate_to_str(qmx.tsUndefined, 2), "unknown"),
        (lambda: qmx.str_to_tristate(" Yes "), qmx.tsTrue),
        (lambda: qmx.count_words("one two"), 1),
        (lambda: qmx.count_words("one two."), 2),
        (lambda: qmx.extract_word("say hello there", 6), ("hello", 5, 9)),
        (lambda: qmx.extract_word("abc", 9), ("", 0, 0)),
        (lambda: qmx.extract_substring("a;b;c", 1, ";"), "b"),
        (lambda: qmx.tokenize("a,,b", ","), ["a", "", "b"]),
        (lambda: qmx.tokenize("a\\;b;c", ";", "\\"), ["a;b", "c"]),
        (lambda: qmx.change_case("Ärger"), "äRGER"),
        (lambda: qmx.capitalize_string("hello wORLD-x1y"), "Hello WORLD-X1y"),
        (lambda: qmx.expand_diphthongs("Ärger größer"), "Aerger groesser"),
    ],
)
def test_formatting_words_and_tokens(call, expected):
    assert call() == expected


def test_scramble_round_trip_and_seed():
    text = "Hello, wörld! \u20ac"
    qmx.init_scramble(7396)
    s = qmx.scramble(text)
    assert s != text and len(s) == len(text)
    assert qmx.descramble(s) == text
    qmx.init_scramble(1)
    assert qmx.scramble(text) != s
    qmx.init_scramble(7396)
    assert qmx.scramble(text) == s
