#pragma once

// Kind of a message box; decides its default title, picture and standard icon.
enum class MsgBoxType : int { INFO = 0, SUCCESS = 1, ERROR = 2, WARN = 3, QUESTION = 4 };
