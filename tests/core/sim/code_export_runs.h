// The Python that runs exported modules for the code export table, and the files its Dask rows read in blocks.
#pragma once

#include <QByteArray>

namespace code_export_runs {

// A record whose quoted value holds line breaks and a comma, with doubled quotes, an empty value and a CRLF end:
// at 16 bytes a block ends inside the first record's quotes.
inline const QByteArray QUOTED_CSV =
    "n,note,v\n"
    "1,\"first line\nsecond line, with a comma\nthird\",2.5\n"
    "2,\"say \"\"hi\"\"\",\n"
    "3,plain,-1\r\n"
    "4,\"a\nb\",7.25\n"
    "5,,0.5\n";

// Numbers to fill by average, minimum and maximum: missing cells in every column, an average of integers that is
// not whole, and floats whose sum rounds.
inline QByteArray averages_csv() {
  QByteArray out = "k,i,f,g\n";
  for (int r = 0; r < 40; ++r) {
    out += QByteArray::number(r) + ',';
    if (r % 6 != 2) out += QByteArray::number((r * 37) % 23 - 7);
    out += ',';
    if (r % 5 != 1) out += QByteArray::number(0.1 * (r % 9) + 1e-3 * r, 'e', 16);
    out += ',';
    if (r % 7 != 3) out += QByteArray::number(r * 1.5 - 20, 'g', 17);
    out += '\n';
  }
  return out;
}

// argv: the jobs [key, module, notebook or "", source, block bytes or 0, file to write or ""], unused, the answers.
// A job with block bytes reads its source in blocks of that size, and of sizes from 1 byte up against the whole read.
inline const char* const HARNESS = R"PY(import importlib.util, json, os, subprocess, sys, traceback
jobs = json.load(open(sys.argv[1]))
res = {}

def family(dt):
    d = dt.lower()
    if d.startswith("int") or d.startswith("uint"):
        return "int"
    if d.startswith("float"):
        return "float"
    if d.startswith("bool"):
        return "bool"
    if d.startswith("datetime"):
        return "datetime"
    return "text"

def table(m, df):
    return [[str(c), family(str(df[c].dtype)), [None if m._missing(v) else m.text_of(v) for v in df[c].astype(object)]]
            for c in df.columns]

def in_blocks(read, bb, parts):
    def blocks(*a, **k):
        d = read(*a, **dict(k, block_bytes=bb))
        parts.append(d.npartitions)
        return d
    return blocks

def every_size(m, read, src):
    whole = m.read_data(src, m.SOURCE_COLUMNS, m.SOURCE_FORMATS, m.SOURCE_DIALECT)
    size, bad = os.path.getsize(src), []
    for b in range(1, size + 2, max(1, size // 60)):
        got = read(src, m.SOURCE_COLUMNS, m.SOURCE_FORMATS, m.SOURCE_DIALECT, block_bytes=b).compute()
        try:
            m.pd.testing.assert_frame_equal(got.reset_index(drop=True), whole)
        except AssertionError as e:
            bad.append("blocks of %d bytes: %s" % (b, str(e)[:400]))
    return bad

for key, path, nb, src, bb, written in jobs:
    try:
        spec = importlib.util.spec_from_file_location(key, path)
        m = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(m)
        parts = []
        if bb:
            read = m.dask_read
            m.dask_read = in_blocks(read, bb, parts)
        out = {"lib": table(m, m.run(src, None))}
        if bb:
            out["parts"] = parts[0]
            out["sizes"] = every_size(m, read, src)
        if written:
            m.run(src, written)
        if nb:
            dag = nb[:-len(".ipynb")] + "_dag.py"
            c = subprocess.run([sys.executable, "-m", "py_compile", dag], capture_output=True, text=True)
            out["dag"] = c.returncode
            out["dag_err"] = c.stderr[-2000:]
            p = subprocess.run(["jupyter", "nbconvert", "--to", "notebook", "--execute", "--output", key + "_run", nb],
                               capture_output=True, text=True)
            out["nb"] = p.returncode
            out["nb_err"] = p.stderr[-2000:]
        res[key] = out
    except Exception:
        res[key] = {"error": traceback.format_exc()}
json.dump(res, open(sys.argv[3], "w"))
)PY";

}  // namespace code_export_runs
