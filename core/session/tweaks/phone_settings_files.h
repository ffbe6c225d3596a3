#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelvo {

// Runs one line in the session's phone's shell (e.g. "wm user-rotation") and
// gives its output, "" when adb failed.
using PhoneCommand = std::function<std::string(std::string_view line)>;

// The text without trailing blanks and line ends ("lock 2\r\n" -> "lock 2").
std::string withoutTrailingSpace(std::string_view text);

// The ASCII letters and digits of text, in order ("127.0.0.1:5555" ->
// "1270015555"): the key of a phone's restore files.
std::string lettersAndDigits(std::string_view text);

// The folder of the restore files, $XDG_CONFIG_HOME/Zelvo Mirror, created
// when missing; "" when there is none.
std::string restoreFilesFolder();

// The restore file folder/prefix + key + ".txt", or "" when the folder or
// the key is empty (then no file is used).
std::string restoreFilePath(const std::string& folder, std::string_view prefix,
                            const std::string& key);

// The first line of a small file, "" when it cannot be read. Restore files
// hold one short line: anything longer is junk, and only its start is read.
std::string readFirstLine(const std::string& path);
// Replaces the file's content with text (no line end). False on failure.
bool writeRestoreFile(const std::string& path, std::string_view text);
void removeRestoreFile(const std::string& path);

}  // namespace zelvo
