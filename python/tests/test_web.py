import re

import pytest

import qmx


def test_html_producer_fills_tags_through_the_handler(tmp_path):
    seen = []

    def handler(name, params, tag):
        seen.append((name, params, tag))
        return {"title": "Report", "n": None}.get(name, "?")

    p = qmx.THtmlProducer("<h1><#Title  big ></h1><#n x><p>< #not a tag>", handler)
    assert p.convert() == "<h1>Report</h1><#n x><p>< #not a tag>"
    assert seen == [("title", "big", "<#Title  big >"), ("n", "x", "<#n x>")]
    assert p.converted_html == "<h1>Report</h1><#n x><p>< #not a tag>"
    p.on_html_tag = None
    assert p.convert() == p.template
    out = tmp_path / "page.html"
    p.write(out)
    assert out.read_bytes() == p.template.encode("cp1252")
    tpl = tmp_path / "t.html"
    tpl.write_bytes(b"a<#x>\nb")
    p.read_template(tpl)
    assert p.template == "a<#x>\r\nb\r\n"


def test_an_exception_in_the_tag_handler_ends_convert_and_propagates():
    p = qmx.THtmlProducer("<#a><#b>", lambda n, *_: n.upper())
    assert p.convert() == "AB"

    def fail(name, params, tag):
        if name == "b":
            raise LookupError(name)
        return "x"

    p.on_html_tag = fail
    with pytest.raises(LookupError):
        p.convert()
    assert p.converted_html == "AB"  # the previous result stays
    p.on_html_tag = lambda *a: "ok"
    assert p.convert() == "okok"


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: qmx.url_encode("a b&c/d"), "a%20b%26c%2Fd"),
        (lambda: qmx.url_decode("a%20b"), "a b"),
        (lambda: qmx.url_decode("%2541"), "A"),
        (lambda: qmx.extract_http_path("HTTP://server/docs/index.html"), "server/docs/"),
        (lambda: qmx.count_words_html("<b>hello world</b> again "), 3),  # ">" closes "world"
        (lambda: qmx.count_words_html("<p class=x>one 22 three", True), 1),
    ],
)
def test_url_and_html_text(call, expected):
    assert call() == expected


@pytest.mark.parametrize("length", [4, 7, 10, 14])
def test_passwords(length):
    pw = qmx.invent_password(length)
    assert len(pw) == length and re.fullmatch(r"[a-z0-9]+", pw) and len(re.findall(r"\d", pw)) == 2
    assert len({qmx.invent_password(10) for _ in range(20)}) > 15
    mixed = "".join(qmx.invent_password(14, mixed_case=True) for _ in range(20))
    assert re.search("[A-Z]", mixed) and re.search("[a-z]", mixed)


def test_cpu_info_agrees_with_the_kernel():
    info = qmx.cpu_info()
    if not info["cpuid_supported"]:
        pytest.skip("no CPUID on this processor")
    with open("/proc/cpuinfo") as f:
        fields = dict(line.split(":", 1) for line in f.read().split("\n\n")[0].splitlines() if ":" in line)
    fields = {k.strip(): v.strip() for k, v in fields.items()}
    assert info["vendor"] == fields["vendor_id"]
    assert info["family"] + info["ex_family"] == int(fields["cpu family"])
    assert info["model"] + (info["ex_model"] << 4) == int(fields["model"])
    assert "Floating Point Unit" in info["features"] and len(qmx.CPU_FEATURE_NAMES) == 32
    assert info["count"] >= 1
    assert qmx.cpu_speed(10) >= 0
    with pytest.raises(qmx.CpuIdError):
        qmx.cpu_speed(0)


def test_html_pages_in_either_encoding(tmp_path):
    p = qmx.THtmlProducer("<p><#x></p>", lambda *a: "Grüße €")
    p.convert()
    p.write(tmp_path / "a.html", encoding="utf-8")
    assert (tmp_path / "a.html").read_bytes() == "<p>Grüße €</p>".encode("utf-8")
    p.write(tmp_path / "b.html")
    assert (tmp_path / "b.html").read_bytes() == "<p>Grüße €</p>".encode("cp1252")
    p.on_html_tag = lambda *a: "\u4e2d"
    p.convert()
    with pytest.raises(qmx.InOutError):
        p.write(tmp_path / "b.html")
    assert (tmp_path / "b.html").read_bytes() == "<p>Grüße €</p>".encode("cp1252")  # the old page stays
    (tmp_path / "t.html").write_bytes("<i>é<#y></i>".encode("utf-8"))
    p.read_template(tmp_path / "t.html", encoding="auto")
    assert p.template == "<i>é<#y></i>\r\n"
