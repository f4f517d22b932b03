#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace tavrix_test {

// Processes events until pred() holds or timeout_ms passes; returns pred().
bool wait_until(const std::function<bool()>& pred, int timeout_ms = 5000);

// CPU time the calling thread has used, in milliseconds: a cost measure that other load on the machine does not
// inflate, for tests that bound how long a computation takes.
qint64 thread_cpu_ms();

// The process id written in a file (by a child process that names itself); 0 while the file is missing.
qint64 read_pid(const QString& path);

// Python step code whose f(df) writes its process id to pid_file, then loops for ever.
QString endless_code_naming_its_pid(const QString& pid_file);

// Simulated workers started from now on (in this process or as its child processes) run fast: every simulated
// delay lasts 10 ms, and a "minute" of the idle limits one second.
void fast_simulation();

// A fresh folder below the test's own home (TAVRIX_HOME), created on call.
QString temp_dir(const QString& name);

// Writes `bytes` to `dir`/`name` (replacing any file there) and returns the path; aborts the test if it cannot.
QString write_file(const QString& dir, const QString& name, const QByteArray& bytes);

// Writes a ZIP archive of stored (uncompressed) entries: files built byte for byte, e.g. worksheet files that
// this installation did not write.
void write_zip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);

// Whether the `k`th row of a long table is this run's: TAVRIX_TEST_SHARD "i/n" takes every nth row from the ith
// (every row where it is unset), so that one binary's rows can run as n tests.
bool in_shard(int k);

// Whether the row about to run is another run's, for a test's init(): the rows are counted in the order they run,
// which every run of the binary shares.
bool row_of_another_shard();

}  // namespace tavrix_test
