#pragma once

#include <QString>
#include <functional>

namespace tavrix_test {

// Processes events until pred() holds or timeout_ms passes; returns pred().
bool wait_until(const std::function<bool()>& pred, int timeout_ms = 5000);

// A fresh folder below the test's own home (TAVRIX_HOME), created on call.
QString temp_dir(const QString& name);

}  // namespace tavrix_test
