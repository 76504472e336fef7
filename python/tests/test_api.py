import ast
import inspect
import os
import re

import pytest

import qmx

STUB = os.path.join(os.path.dirname(__file__), "..", "qmx.pyi")
STUB_ONLY = {"Buffer", "PathLike", "FeatureValue", "AssocValue"}  # type aliases of the stub


def stub_tree():
    with open(STUB) as f:
        return ast.parse(f.read())


def stub_names(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets)
    return names


def public(names):
    return {n for n in names if not n.startswith("_")}


def test_the_stub_declares_exactly_the_module_names():
    declared = stub_names(stub_tree().body) - STUB_ONLY
    assert declared == public(dir(qmx))


def test_the_stub_declares_every_member_of_every_class():
    for node in stub_tree().body:
        if not isinstance(node, ast.ClassDef) or issubclass(getattr(qmx, node.name), BaseException):
            continue
        cls = getattr(qmx, node.name)
        runtime = set(cls.__members__) if hasattr(cls, "__members__") else public(n for n in vars(cls))
        assert public(stub_names(node.body)) == runtime, node.name


@pytest.mark.parametrize(
    "cls, bases",
    [
        (qmx.ColArrayError, (qmx.Error,)),
        (qmx.StringlError, (qmx.Error,)),
        (qmx.DStructError, (qmx.Error,)),
        (qmx.CpuIdError, (qmx.Error,)),
        (qmx.FileSysError, (qmx.Error,)),
        (qmx.GrepError, (qmx.StringlError, ValueError)),
        (qmx.ConvertError, (qmx.Error, ValueError)),
        (qmx.InOutError, (qmx.Error, OSError)),
        (qmx.StreamError, (qmx.Error, OSError)),
        (qmx.VariantError, (qmx.Error, TypeError)),
        (qmx.GraphicError, (qmx.Error,)),
    ],
)
def test_error_hierarchy(cls, bases):
    assert all(issubclass(cls, b) for b in bases)
    assert cls.__module__ == "qmx" and cls.__doc__


def test_library_errors_arrive_as_their_module_class():
    fm = qmx.TFeatureMatrix(1, 1)
    with pytest.raises(qmx.DStructError, match="feature 1 is undefined"):
        fm[1, 1] = "x"
    with pytest.raises(qmx.CpuIdError):
        qmx.cpu_speed(0)


def test_every_class_and_function_is_documented():
    for name in public(dir(qmx)):
        obj = getattr(qmx, name)
        if inspect.isclass(obj):
            assert obj.__doc__ and obj.__doc__.strip(), name
        elif callable(obj):
            lines = [line for line in (obj.__doc__ or "").splitlines() if line.strip()]
            assert len(lines) >= 2, name  # the signature and a description


def test_docstrings_say_where_numbering_is_one_based():
    for obj in [qmx.TGrep, qmx.GrepMatch, qmx.TStringArray, qmx.TFeatureMatrix, qmx.TColorArray, qmx.extract_word]:
        assert "1-based" in obj.__doc__, obj


def test_every_class_has_a_readable_repr(tmp_path):
    path = tmp_path / "f.txt"
    path.write_text("x")
    bitmap = qmx.TBitmap(3, 2)
    samples = [
        qmx.SHA1(b"x"),
        qmx.TGrep("a"),
        qmx.TGrep("a").search("a"),
        qmx.TStringArray(),
        qmx.TFeatureMatrix(),
        qmx.TAssocArray(),
        qmx.TColorArray(2),
        bitmap,
        bitmap.canvas,
        qmx.TextFile(path),
        qmx.THtmlProducer("x"),
        qmx.read_asc_header_from_bytes(b"t\n1\n2\nTRUE TRUE TRUE\n")[0],
        qmx.crcCCITT,
        qmx.tsTrue,
    ]
    for obj in samples:
        text = repr(obj)
        assert not re.search(r"object at 0x", text), text
        assert type(obj).__name__ in text, text
