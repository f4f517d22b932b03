#pragma once

#include <QString>
#include <functional>

class QWidget;

// At a start: the autosaves of worksheets never saved that applications which ended (killed, or quit without
// saving) left in the autosave folder are offered once: opened (each kept as a worksheet file of its own in the
// working folder first), kept there, or discarded. Without an answer they stay for the next start.
void offer_left_unsaved_worksheets(QWidget* parent, const std::function<void(const QString& path)>& open_file);
