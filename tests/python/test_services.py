"""translate, check, infer, profiles, make_dir, the errors and the type hints."""

import ast
import json
import os
import pathlib
import subprocess

import pytest
import zibname


@pytest.mark.parametrize(
    "pattern, front, front_list, back, back_list, suffix",
    [
        ("$$$$####;", "%s%04d", "r,p", "", "", ""),
        ("$$$####a;$$$####b", "%s%04da", "r,p", "%s%04db", "r,p", ""),
        ("$$$$####.###", "%s%04d", "r,b,p*2-1", "%s%04d", "r,b,p*2", ".%03d"),
        ("%s\\%04d,@(Scan1.ScanOperator),@17", "%s\\%04d", "@(Scan1.ScanOperator),@17",
         "%s\\%04d", "@(Scan1.ScanOperator),@17", ""),
    ],
)
def test_translate_gives_the_tags_by_name(pattern, front, front_list, back, back_list, suffix):
    assert zibname.translate(pattern) == {
        "NamePatternFront": front,
        "NameVariableFront": front_list,
        "NamePatternBack": back,
        "NameVariableBack": back_list,
        "NameSuffix": suffix,
    }


@pytest.mark.parametrize(
    "name, long_names, reason",
    [
        ("C:/SCAN/P0001.TIF", False, ""),
        ("A.B.C", True, ""),
        ("../../SCAN", False, ""),
        ("A?.TIF", True, "'?' at position 1 is not allowed"),
        ("\u00e9t\u00e9/a|b", True, "'|' at position 5 is not allowed"),
        ("xyz://host:80/f", True, "':' at position 10 is not allowed"),
        ("ABCDEFGHI.TIF", False, "longer than 8 characters at position 8"),
        ("A.TIFF", False, "extension is longer than 3 characters at position 5"),
        ("A.B.C", False, "second dot at position 3"),
        ("C:/SCAN//P0001.TIF", True, "empty path component at position 8"),
        (".HIDDEN", True, "begins with a dot at position 0"),
        ("SCAN/../", True, "begins with a dot at position 5"),
    ],
)
def test_check_gives_the_verdict_and_where_the_name_breaks(name, long_names, reason):
    valid, why = zibname.check(name, long_names=long_names)
    assert valid == (reason == "")
    assert reason in why and (why == "") == valid


def test_infer_continues_the_series_one_name_per_sheet(tmp_path):
    job = zibname.infer(["x/doc12a.tif", "x/doc15a.tif"])
    assert job.next == "x/doc18a.tif"
    assert (job.root, job.prefix, job.suffix, job.single_sided) == ("doc", "x/", ".tif", True)
    assert [n.file for _, _, n in job.names(3)] == ["x/doc12a.tif", "x/doc15a.tif", "x/doc18a.tif"]
    # A directory holding '%' is a literal one, and paths may be path objects.
    odd = zibname.infer([pathlib.Path("a%d/img1.tif"), pathlib.Path("a%d/img2.tif")])
    assert odd.next == "a%d/img3.tif"
    assert zibname.Naming().next is None


@pytest.mark.parametrize("names", [[], ["img5.tif"], ["img5.tif", "img7.tif", "img8.tif"]])
def test_infer_without_a_series_raises(names):
    with pytest.raises(zibname.InferenceError) as raised:
        zibname.infer(names)
    assert raised.value.code == -1


def test_save_and_load_keep_the_settings_and_the_name_rules(tmp_path):
    profile = tmp_path / "naming.ini"
    job = zibname.Naming(schema="%s%04d,@(Op),p;", root="SCAN", prefix="a%b", suffix=".tif", long_names=False,
                         variables={"Op": "x"})
    job.save(profile, "job")
    again = zibname.Naming.load(profile, "job", variables={"Op": "x"})
    assert (again.schema, again.root, again.prefix, again.suffix, again.long_names) == (
        job.schema, job.root, job.prefix, job.suffix, False)
    assert [n for _, _, n in again.names(3)] == [n for _, _, n in job.names(3)]
    with pytest.raises(ValueError, match="@\\(Op\\)"):
        zibname.Naming.load(profile, "job")
    with pytest.raises(zibname.ProfileError) as raised:
        zibname.Naming.load(profile, "other")
    assert raised.value.code == -4533


@pytest.mark.skipif(not os.environ.get("ZIBNAME_TOOL"), reason="the command-line tool is not built")
def test_a_profile_the_tool_keeps_names_as_the_tool_does(tmp_path):
    profile = tmp_path / "tool.ini"
    tool = os.environ["ZIBNAME_TOOL"]
    subprocess.run([tool, "save", "-s", "$$$$####.tif", "-r", "LONGROOTNAME", "-p", "out", "--short-names",
                    "--section", "job", str(profile)], check=True)
    job = zibname.Naming.load(profile, "job")
    assert not job.long_names
    listing = subprocess.run([tool, "--json", "names", "--profile", str(profile), "--section", "job", "1", "-1"],
                             check=True, capture_output=True, text=True).stdout
    assert [job.name(1, 1).file, job.name(1, 1, "back").file] == [
        json.loads(line)["file"] for line in listing.splitlines()]


def test_make_dir_creates_every_level_and_leaves_a_file_alone(tmp_path):
    zibname.make_dir(tmp_path / "a" / "b" / "c")
    assert (tmp_path / "a" / "b" / "c").is_dir()
    zibname.make_dir(str(tmp_path / "a"))
    (tmp_path / "f").write_text("data")
    with pytest.raises(zibname.MakeDirError) as raised:
        zibname.make_dir(tmp_path / "f" / "g")
    assert raised.value.code == -4505
    assert (tmp_path / "f").read_text() == "data"


@pytest.mark.parametrize(
    "make, error, code",
    [
        (lambda: zibname.Naming(schema="%f,p;").name(1, 1), zibname.SchemaError, -4408),
        (lambda: zibname.Naming(schema="%04d,p/0;").name(1, 1), zibname.SchemaError, -4463),
        (lambda: zibname.Naming(schema="a?b%04d,p;").name(1, 1), zibname.InvalidNameError, -4506),
        (lambda: zibname.Naming(schema="%04d,p;", prefix="d" * 260).name(1, 1), zibname.InvalidNameError, -4451),
        (lambda: zibname.Naming(schema="a" * 1100), zibname.SchemaError, -4408),
    ],
)
def test_errors_carry_the_library_code_and_its_words(make, error, code):
    with pytest.raises(error) as raised:
        make()
    assert isinstance(raised.value, zibname.Error)
    assert raised.value.code == code
    assert raised.value.text and str(raised.value).endswith(raised.value.text)


def test_the_type_hints_name_what_the_module_has():
    stub = ast.parse(pathlib.Path(zibname.__file__).with_suffix(".pyi").read_text())
    top = {node.name for node in stub.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    assert top == set(zibname.__all__)
    naming = next(n for n in stub.body if isinstance(n, ast.ClassDef) and n.name == "Naming")
    members = {n.name for n in naming.body if isinstance(n, ast.FunctionDef)} - {"__init__"}
    assert members == {m for m in vars(zibname.Naming) if not m.startswith("_")}
    for name in zibname.__all__:
        assert getattr(zibname, name).__doc__, name


def test_the_package_example_runs():
    import doctest

    result = doctest.testmod(zibname)
    assert result.attempted > 0 and result.failed == 0
