"""Naming: composition, the names iterator, variables and the callback."""

import json
import os
import subprocess
import threading

import pytest
import zibname

TOOL = os.environ.get("ZIBNAME_TOOL")


@pytest.mark.skipif(not TOOL, reason="the command-line tool is not built")
@pytest.mark.parametrize(
    "schema, root, prefix, suffix, batch, long_names",
    [
        ("####\\$$$$####", "SCAN", "scans", ".tif", 1, True),
        ("$$$$####.###;", "PAGE", "", None, 7, True),
        ("$$$####a;$$$####b", "LONGROOTNAME", "out", ".png", 2, False),
        ("%04d\\%s-%03d,p/50*50+1,r,p", "R", "a%b", ".tif", 1, True),
    ],
)
def test_names_are_those_the_tool_composes(schema, root, prefix, suffix, batch, long_names):
    args = [TOOL, "--json", "names", "-s", schema, "-r", root, "-p", prefix, "-b", str(batch), "--sheets", "1:300"]
    if suffix is not None:
        args += ["--suffix", suffix]
    if not long_names:
        args.append("--short-names")
    expected = [json.loads(line) for line in subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()]
    job = zibname.Naming(schema=schema, root=root, prefix=prefix, suffix=suffix, long_names=long_names)
    got = [
        {"batch": batch, "sheet": sheet, "side": side, "file": n.file, "temp": n.temp, "dir": n.dir}
        for sheet, side, n in job.names(300, batch=batch)
    ]
    assert got == expected
    last = expected[-1]
    assert job.name(batch, last["sheet"], last["side"]) == (last["file"], last["temp"], last["dir"])


def test_names_takes_a_count_a_range_or_any_sheets_and_gives_fronts_only_when_single_sided():
    double = zibname.Naming(schema="$$$$####", root="S")
    single = zibname.Naming(schema="$$$$####;", root="S")
    assert not double.single_sided and single.single_sided
    assert [(s, side, n.file) for s, side, n in double.names(2)] == [
        (1, "front", "./S0001"), (1, "back", "./S0002"), (2, "front", "./S0003"), (2, "back", "./S0004")]
    assert [(s, n.file) for s, _, n in single.names(range(9, 3, -3))] == [(9, "./S0009"), (6, "./S0006")]
    assert [(s, n.file) for s, _, n in single.names(iter([3, 1]))] == [(3, "./S0003"), (1, "./S0001")]
    assert [(s, side) for s, side, _ in double.names(iter([5, 2]))] == [(5, "front"), (5, "back"), (2, "front"), (2, "back")]
    assert list(single.names(0)) == []
    run = double.names(300)
    assert run.__length_hint__() == 600
    next(run)
    assert run.__length_hint__() == 599


def test_an_error_is_raised_at_its_side_after_the_sides_before_it():
    # Eight digits leave a short name no room once the sheet has nine.
    job = zibname.Naming(schema="########;", long_names=False)
    run = job.names(range(99999998, 100000003))
    assert [n.file for _, _, n in (next(run), next(run))] == ["./99999998", "./99999999"]
    with pytest.raises(zibname.InvalidNameError) as raised:
        next(run)
    assert raised.value.code == -4506 and "sheet 100000000 front" in str(raised.value)
    assert list(run) == []


def test_variables_give_texts_quoted_and_numbers_as_they_are():
    job = zibname.Naming(schema="%s-%04d-%d,@(Op),@(Box),@(Minus);", variables={"Op": "al ice", "Box": 17, "Minus": -5})
    assert job.name(1, 1).file == "./al ice-0017--5"


@pytest.mark.parametrize(
    "schema, variables, file",
    [
        ('%s%04d,"@(Op)",p;', {}, "./@(Op)0001"),
        ('%s-%s%04d,"@(Op)",@(Op),p;', {"Op": "x"}, "./@(Op)-x0001"),
    ],
)
def test_a_reference_inside_quotes_is_text_and_needs_no_value(schema, variables, file):
    assert zibname.Naming(schema=schema, variables=variables).name(1, 1).file == file


@pytest.mark.parametrize(
    "variables, error",
    [
        ({}, r"@\(Op\)"),
        ({"Op": 'a"b'}, '"'),
        ({"Op": 1.5}, "str or an int"),
        ({"Op": "x" * 1100}, "longer than"),
    ],
)
def test_variables_that_cannot_serve_the_schema_are_refused(variables, error):
    with pytest.raises((ValueError, TypeError), match=error):
        zibname.Naming(schema="%s%04d,@(Op),p;", variables=variables)


def test_the_callback_sees_each_side_as_it_is_asked_for_and_may_rewrite_the_list():
    calls = []

    def callback(variables, sheet, batch):
        calls.append((variables, sheet, batch))
        return None if sheet == 2 else '"op%d",p' % sheet

    job = zibname.Naming(schema="%s%04d,@(Op),p;", callback=callback)
    run = job.names(3, batch=4)
    assert calls == []
    assert next(run)[2].file == "./op10001"
    assert calls == [("@(Op),p", 1, 4)]
    # None keeps the list, whose @(Op) the library reads as the number 0.
    assert [n.file for _, _, n in run] == ["./0000", "./op30003"]
    # A callable given as variables is the callback.
    assert zibname.Naming(schema="%s,p;", variables=lambda v, s, b: '"v"').name(1, 1).file == "./v"


class Boom(Exception):
    pass


@pytest.mark.parametrize(
    "answer, error",
    [(Boom, Boom), (lambda: 5, TypeError), (lambda: "p," * 600, ValueError)],
)
def test_a_failing_callback_raises_its_error_from_the_side_it_served(answer, error):
    def callback(variables, sheet, batch):
        if sheet == 2:
            if answer is Boom:
                raise Boom("no value")
            return answer()
        return "p"

    job = zibname.Naming(schema="%04d,@(Op);", callback=callback)
    run = job.names(3)
    assert next(run)[2].file == "./0001"
    with pytest.raises(error):
        next(run)
    # The next call starts clean.
    assert job.name(1, 3).file == "./0003"


def test_a_callback_that_uses_its_own_naming_is_refused_not_deadlocked():
    job = None

    def callback(variables, sheet, batch):
        job.name(1, 1)

    job = zibname.Naming(schema="%04d,p;", callback=callback)
    with pytest.raises(ValueError, match="own variable callback"):
        job.name(1, 1)


def test_threads_sharing_one_naming_get_exact_names():
    job = zibname.Naming(schema="####\\$$$$####", root="SCAN", prefix="scans", suffix=".tif")
    expected = [n.file for _, _, n in job.names(2000)]
    results = [None] * 8

    def work(i):
        results[i] = [n.file for _, _, n in job.names(2000)]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected] * 8


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda j: j.name(1, 0), "sheet number"),
        (lambda j: j.name(1, 1, "left"), "'front' or 'back'"),
        (lambda j: j.name(2**31, 1), "32 bits"),
        (lambda j: j.names(-1), "sheet count"),
        (lambda j: list(j.names([1, 0])), "sheet number"),
        (lambda j: zibname.Naming(schema="a\0b"), "NUL"),
    ],
)
def test_arguments_out_of_range_are_refused(call, error):
    with pytest.raises(ValueError, match=error):
        call(zibname.Naming(schema="$$$$####", root="S"))


def test_bytes_that_are_no_utf8_come_back_as_they_went_in():
    root = b"caf\xe9".decode("utf-8", "surrogateescape")
    job = zibname.Naming(schema="$$$$####;", root=root, prefix="d\u00e9j\u00e0")
    assert job.name(1, 1).file == "d\u00e9j\u00e0/" + root + "0001"
    assert os.fsencode(job.name(1, 1).file) == "d\u00e9j\u00e0/".encode() + b"caf\xe90001"


def test_the_settings_read_back_as_given():
    job = zibname.Naming("$$$$####.tif;", root="R", prefix="a%b", long_names=False)
    assert (job.schema, job.root, job.prefix, job.suffix, job.long_names) == ("$$$$####.tif;", "R", "a%b", ".tif", False)
    assert job.name(1, 1).file == "a%b/R0001.tif"
    # The suffix overrides the schema's extension.
    assert zibname.Naming("$$$$####.tif;", root="R", suffix=".png").name(1, 1).file == "./R0001.png"


def test_a_naming_whose_callback_refers_to_it_is_collected():
    import gc
    import weakref

    def make():
        job = None

        def callback(variables, sheet, batch):
            return None if job is None else None

        job = zibname.Naming(schema="%04d,p;", callback=callback)
        job.name(1, 1)
        return weakref.ref(callback)

    gone = make()
    gc.collect()
    assert gone() is None


def test_threads_drawing_from_one_iterator_get_every_side_once():
    job = zibname.Naming(schema="$$$$####", root="S")
    expected = sorted((s, side, n.file) for s, side, n in job.names(3000))
    run = job.names(3000)
    drawn = []

    def work():
        while True:
            try:
                sheet, side, name = next(run)
            except ValueError:  # another thread is composing the next run
                continue
            except StopIteration:
                return
            drawn.append((sheet, side, name.file))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(drawn) == expected
