import numpy as np
import pytest

import qmx


@pytest.fixture
def names():
    a = qmx.TStringArray(2, 4)
    for r, (name, n) in enumerate([("zeta", "4"), ("alpha", "1"), ("Mu", "3"), ("beta", "2")], start=1):
        a[1, r] = name
        a[2, r] = n
    return a


def test_string_array_is_a_one_based_sequence_of_rows(names):
    assert len(names) == 4
    assert names[1] == ("zeta", "4")
    assert names[1, 2] == "alpha"
    assert list(names)[3] == ("beta", "2")
    names[0, 1] = "extra column"
    assert names[0, 1] == "extra column" and names[1] == ("zeta", "4")
    for cell in [(1, 0), (1, 5), (3, 1), (-1, 1)]:
        with pytest.raises(IndexError):
            names[cell]
    with pytest.raises(IndexError):
        names[0]
    with pytest.raises(IndexError):
        names[3, 1] = "x"


def test_cells_hold_255_windows_1252_characters():
    a = qmx.TStringArray(1, 1)
    a[1, 1] = "é" * 300
    assert a[1, 1] == "é" * 255
    a[1, 1] = "€ \u4e2d"
    assert a[1, 1] == "€ ?"


def test_sort_orders_rows_and_reports_progress(names):
    seen = []
    names.sort(1, progress=seen.append)
    assert [row[0] for row in names] == ["alpha", "beta", "Mu", "zeta"]
    assert seen[0] == 0 and seen[-1] == 100 and seen == sorted(seen)
    names.sort(2, ascending=False)
    assert [row[1] for row in names] == ["4", "3", "2", "1"]
    names.unsort()
    assert names[1, 1] == "zeta"


def test_an_exception_in_the_sort_progress_propagates_and_keeps_every_row(names):
    def stop(percent):
        if percent > 0:
            raise KeyboardInterrupt("stop")

    before = sorted(names)
    with pytest.raises(KeyboardInterrupt):
        names.sort(1, progress=stop)
    assert sorted(names) == before  # a permutation of the rows, nothing lost or doubled
    names.sort(1)  # the array still works, and the old callback is gone
    assert names[1, 1] == "alpha"


def test_find_resize_and_rows(names):
    assert names.find("LPH") == (1, 2)
    assert names.find("LPH", match_case=True) is None
    assert names.find("alp", whole_cell=True) is None
    assert names.find("alpha", whole_cell=True) == (1, 2)
    assert names.add_row() == 5
    names.remove_row(1)
    assert names[1, 1] == "alpha"
    with pytest.raises(ValueError):
        names.rows = 0
    assert names.as_number(2, 1) == 1.0
    assert repr(names) == "<qmx.TStringArray columns=2 rows=4>"


@pytest.fixture
def matrix():
    fm = qmx.TFeatureMatrix(4, 3)
    fm.set_feature(1, "count", qmx.fkInteger, comment="how many")
    fm.set_feature(2, "weight", qmx.fkDouble)
    fm.set_feature(3, "valid", qmx.fkTriState)
    fm.set_feature(4, "label", qmx.fkString, sorted=True)
    return fm


def test_feature_matrix_cells_are_typed_by_kind(matrix):
    matrix[1, 1] = 42
    matrix[2, 1] = 2.5
    matrix[3, 1] = True
    matrix[4, 1] = "first"
    assert (matrix[1, 1], matrix[2, 1], matrix[3, 1], matrix[4, 1]) == (42, 2.5, qmx.tsTrue, "first")
    assert matrix[1, 2] is None and matrix[2, 2] is None and matrix[3, 2] == qmx.tsUndefined
    with pytest.raises(qmx.DStructError):
        matrix[1, 1] = "not a number"
    assert matrix[1, 1] == 42  # nothing stored on error
    with pytest.raises(IndexError):
        matrix[5, 1]
    assert matrix.feature(4) == {"number": 0, "name": "label", "kind": qmx.fkString, "comment": "",
                                 "preset_values": "", "sorted": True}
    assert matrix.find_feature("WEIGHT") in (0, 2)


def test_columns_go_to_and_from_numpy(matrix):
    matrix.set_column(1, np.array([1, -2, 3], dtype=np.int64))
    matrix.set_column(2, [0.5, float("nan"), 7])
    matrix.set_column(3, np.array([1, 0, 2], dtype=np.int8))
    matrix.set_column(4, ["a", "b", "c"])
    c1 = matrix.column(1)
    assert c1.dtype == np.int64 and c1.tolist() == [1, -2, 3]
    c2 = matrix.column(2)
    assert c2.dtype == np.float64 and c2[0] == 0.5 and np.isnan(c2[1]) and c2[2] == 7.0
    assert matrix.column(2, empty=-1.0).tolist() == [0.5, -1.0, 7.0]
    assert matrix.column(3).tolist() == [1, 0, 2]
    assert matrix.column(4).tolist() == ["a", "b", "c"]
    with pytest.raises(ValueError):
        matrix.set_column(1, [1, 2])
    matrix[1, 2] = None
    with pytest.raises(ValueError):
        matrix.column(1)
    assert matrix.column(1, empty=0).tolist() == [1, 0, 3]


def test_feature_matrix_file_round_trip_and_failures(matrix, tmp_path):
    matrix.set_column(1, [1, 2, 3])
    matrix.set_column(4, ["x", "y z", ""])
    path = tmp_path / "m.fm"
    matrix.save(path)
    back = qmx.TFeatureMatrix()
    back.load(path)
    assert (back.features, back.objects) == (4, 3)
    assert back.column(1).tolist() == [1, 2, 3] and back.column(4).tolist() == ["x", "y z", ""]
    assert back.feature(1)["comment"] == "how many"
    with pytest.raises(FileNotFoundError):
        back.load(tmp_path / "missing.fm")
    assert back.objects == 3  # unchanged
    (tmp_path / "empty.fm").write_text("nothing here\n")
    with pytest.raises(ValueError, match="no feature data"):
        back.load(tmp_path / "empty.fm")
    # An object number beyond the declared count: read up to there, then refused.
    assert b"#featvals 4 3\r\n" in path.read_bytes()
    bad = tmp_path / "bad.fm"
    bad.write_bytes(path.read_bytes().replace(b"#featvals 4 3\r\n", b"#featvals 4 3\r\n9 9 1\r\n"))
    with pytest.raises(ValueError, match="malformed"):
        back.load(bad)


def test_assoc_array_is_a_mapping():
    d = qmx.TAssocArray()
    d["Alpha"] = 1
    d["beta"] = "two"
    d["gamma"] = 2.5
    d["none"] = None
    d["flag"] = True
    assert d["ALPHA"] == 1 and d["beta"] == "two" and d["gamma"] == 2.5 and d["flag"] is True
    assert d["none"] is None and "none" in d and "NONE" in d
    assert "missing" not in d and d.get("missing", 7) == 7
    with pytest.raises(KeyError):
        d["missing"]
    assert len(d) == 5 and list(d) == d.keys()
    del d["alpha"]
    with pytest.raises(KeyError):
        del d["alpha"]
    assert len(d) == 4 and d.as_number("gamma") == 2.5
    d["beta"] = 3  # the same key again replaces the value
    assert d["beta"] == 3 and len(d) == 4
    with pytest.raises(TypeError):
        d["list"] = [1]
    strict = qmx.TAssocArray(ignore_case=False)
    strict["Key"] = 1
    assert "key" not in strict and strict["Key"] == 1
    assert dict(strict.items()) == {"Key": 1} and "qmx.TAssocArray" in repr(strict)
