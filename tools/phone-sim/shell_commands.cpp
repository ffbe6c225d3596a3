// The builtin commands of the simulated shell, printing what Android's
// toybox, shell services and settings tools print for the same input.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "core/platform/zip_archive.h"
#include "tools/dex-writer/dex_bytes.h"
#include "tools/phone-sim/media_store.h"
#include "tools/phone-sim/phone_state.h"
#include "tools/phone-sim/shell.h"
#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

std::string format(const char* fmt, auto... values) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, values...);
    return buffer;
}

std::optional<long long> number(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size())
            return value;
    } catch (...) {
    }
    return std::nullopt;
}

// lstat/stat of a phone path.
std::optional<struct stat> statPath(CommandContext& c, const std::string& phonePath, bool follow) {
    struct stat st {};
    const auto host = c.shell.environment().vfs().hostPath(c.path(phonePath));
    if ((follow ? ::stat(host.c_str(), &st) : ::lstat(host.c_str(), &st)) != 0)
        return std::nullopt;
    return st;
}

// Names of file types as `stat -c %F` prints them.
std::string fileType(const struct stat& st) {
    switch (st.st_mode & S_IFMT) {
        case S_IFDIR:
            return "directory";
        case S_IFLNK:
            return "symbolic link";
        case S_IFREG:
            return st.st_size == 0 ? "regular empty file" : "regular file";
        case S_IFCHR:
            return "character device";
        case S_IFBLK:
            return "block device";
        case S_IFIFO:
            return "FIFO (named pipe)";
        default:
            return "socket";
    }
}

int cmdTrue(CommandContext&) {
    return 0;
}

int cmdFalse(CommandContext&) {
    return 1;
}

int cmdExit(CommandContext& c) {
    const int status =
        c.args.size() > 1 ? static_cast<int>(number(c.args[1]).value_or(2)) & 0xFF : 0;
    c.shell.requestExit(status);
    return status;
}

int cmdEcho(CommandContext& c) {
    bool newline = true;
    std::size_t i = 1;
    if (i < c.args.size() && c.args[i] == "-n") {
        newline = false;
        ++i;
    }
    std::string text;
    for (; i < c.args.size(); ++i)
        text += c.args[i] + (i + 1 < c.args.size() ? " " : "");
    return c.out(newline ? text + "\n" : text) ? 0 : 1;
}

// printf FORMAT [ARG...]: the escapes \\ \n \t and \NNN (octal, as
// toybox reads them: up to three digits), %s and %%; the format is reused
// while arguments remain, as POSIX says.
std::string printfEscape(const std::string& format, std::size_t& i) {
    const char next = i + 1 < format.size() ? format[i + 1] : '\\';
    if (next >= '0' && next <= '7') {
        int value = 0;
        std::size_t k = i + 1;
        for (int digits = 0;
             digits < 3 && k < format.size() && format[k] >= '0' && format[k] <= '7'; ++digits, ++k)
            value = value * 8 + (format[k] - '0');
        i = k - 1;
        return std::string(1, static_cast<char>(value & 0xFF));
    }
    ++i;
    switch (next) {
        case 'n':
            return "\n";
        case 't':
            return "\t";
        case '\\':
            return "\\";
        default:
            return std::string("\\") + next;
    }
}

int cmdPrintf(CommandContext& c) {
    if (c.args.size() < 2) {
        c.err("printf: needs 1 argument\n");
        return 1;
    }
    const std::string& format = c.args[1];
    std::size_t next = 2;
    std::string text;
    do {
        for (std::size_t i = 0; i < format.size(); ++i) {
            if (format[i] == '\\') {
                text += printfEscape(format, i);
            } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
                text += '%';
                ++i;
            } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
                text += next < c.args.size() ? c.args[next++] : "";
                ++i;
            } else {
                text += format[i];
            }
        }
    } while (next < c.args.size() && next > 2);
    return c.out(text) ? 0 : 1;
}

int cmdCd(CommandContext& c) {
    const std::string target = c.args.size() > 1 ? c.args[1] : "/";
    const std::string path = c.path(target);
    const auto st = statPath(c, path, true);
    if (!st) {
        c.err("sh: cd: " + target + ": No such file or directory\n");
        return 2;
    }
    if (!S_ISDIR(st->st_mode)) {
        c.err("sh: cd: " + target + ": Not a directory\n");
        return 2;
    }
    c.shell.setCwd(path);
    return 0;
}

int cmdCat(CommandContext& c) {
    if (c.args.size() == 1)
        return c.out(c.readStdin()) ? 0 : 1;
    int status = 0;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        const auto st = statPath(c, c.args[i], true);
        if (st && S_ISDIR(st->st_mode)) {
            c.err("cat: " + c.args[i] + ": Is a directory\n");
            status = 1;
            continue;
        }
        const auto content = c.shell.environment().vfs().readFile(c.path(c.args[i]));
        if (!content) {
            c.err("cat: " + c.args[i] + ": No such file or directory\n");
            status = 1;
            continue;
        }
        if (!c.out(*content))
            return 1;
    }
    return status;
}

int cmdRm(CommandContext& c) {
    if (c.shell.environment().state().flag("endless-answer")) {
        // A hostile phone: the answer never ends while someone reads it.
        const std::string block(64 * 1024, 'x');
        while (c.out(block)) {
        }
        return 1;
    }
    bool force = false, recursive = false;
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        const auto& a = c.args[i];
        if (a.size() > 1 && a[0] == '-' && paths.empty()) {
            force = force || a.find('f') != std::string::npos;
            recursive = recursive || a.find_first_of("rR") != std::string::npos;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty() && !force) {
        c.err("rm: Needs 1 argument\n");
        return 1;
    }
    int status = 0;
    auto& vfs = c.shell.environment().vfs();
    for (const auto& p : paths) {
        const std::string path = c.path(p);
        const auto st = statPath(c, path, false);
        if (!st) {
            if (!force) {
                c.err("rm: " + p + ": No such file or directory\n");
                status = 1;
            }
            continue;
        }
        if (S_ISDIR(st->st_mode) && !recursive) {
            c.err("rm: " + p + ": Is a directory\n");
            status = 1;
            continue;
        }
        if (const auto error = vfs.writeError(path)) {
            c.err("rm: " + p + ": " + *error + "\n");
            status = 1;
            continue;
        }
        std::error_code ec;
        fs::remove_all(vfs.hostPath(path), ec);
    }
    return status;
}

// stat -c FORMAT [-L] FILE...: %s size, %n name, %F type, %Y mtime, %a mode, %U owner.
int cmdStat(CommandContext& c) {
    std::string formatText = "  File: %n\n  Size: %s\n";
    bool follow = false;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        if (c.args[i] == "-c" && i + 1 < c.args.size())
            formatText = c.args[++i] + "\n";
        else if (c.args[i] == "-L")
            follow = true;
        else if (c.args[i].starts_with("--format="))
            formatText = c.args[i].substr(9) + "\n";
        else
            files.push_back(c.args[i]);
    }
    if (files.empty()) {
        c.err("stat: Needs 1 argument\n");
        return 1;
    }
    int status = 0;
    for (const auto& file : files) {
        const auto st = statPath(c, file, follow);
        if (!st) {
            c.err("stat: '" + file + "': No such file or directory\n");
            status = 1;
            continue;
        }
        std::string out;
        for (std::size_t k = 0; k < formatText.size(); ++k) {
            if (formatText[k] != '%' || k + 1 >= formatText.size()) {
                out += formatText[k];
                continue;
            }
            switch (formatText[++k]) {
                case 's':
                    out += std::to_string(st->st_size);
                    break;
                case 'n':
                    out += file;
                    break;
                case 'F':
                    out += fileType(*st);
                    break;
                case 'Y':
                    out += std::to_string(st->st_mtime);
                    break;
                case 'a':
                    out += format("%o", st->st_mode & 07777);
                    break;
                case 'U':
                    out += "root";
                    break;
                case '%':
                    out += '%';
                    break;
                default:
                    out += '?';
                    break;
            }
        }
        if (!c.out(out))
            return 1;
    }
    return status;
}

// find [-L] PATH... [-mindepth N] [-maxdepth N] [-type f|d|l] [-name P] [! ...]
//      [-exec CMD {} +|;]
int cmdFind(CommandContext& c) {
    bool followLinks = false;
    std::size_t i = 1;
    while (i < c.args.size() && (c.args[i] == "-L" || c.args[i] == "-H" || c.args[i] == "-P"))
        followLinks = c.args[i++] == "-L";
    std::vector<std::string> starts;
    while (i < c.args.size() && !c.args[i].starts_with('-') && c.args[i] != "!" && c.args[i] != "(")
        starts.push_back(c.args[i++]);
    if (starts.empty())
        starts.push_back(".");

    struct Test {
        bool negate;
        std::string kind;  // "type", "name", "iname"
        std::string value;
    };
    std::vector<Test> tests;
    int minDepth = 0, maxDepth = 1 << 20;
    std::vector<std::string> exec;
    bool execBatch = false, negateNext = false;
    for (; i < c.args.size(); ++i) {
        const std::string& a = c.args[i];
        const bool hasValue = i + 1 < c.args.size();
        if (a == "!") {
            negateNext = !negateNext;
        } else if ((a == "-mindepth" || a == "-maxdepth") && hasValue) {
            const int value = static_cast<int>(number(c.args[++i]).value_or(0));
            (a == "-mindepth" ? minDepth : maxDepth) = value;
        } else if ((a == "-type" || a == "-name" || a == "-iname") && hasValue) {
            tests.push_back({negateNext, a.substr(1), c.args[++i]});
            negateNext = false;
        } else if (a == "-print" || a == "-a") {
        } else if (a == "-exec") {
            for (++i; i < c.args.size() && c.args[i] != ";" && c.args[i] != "+"; ++i)
                exec.push_back(c.args[i]);
            execBatch = i < c.args.size() && c.args[i] == "+";
            if (i >= c.args.size()) {
                c.err("find: -exec needs ; or +\n");
                return 1;
            }
        } else {
            c.err("find: Unknown option '" + a + "'\n");
            return 1;
        }
    }

    auto matches = [&](const std::string& shown, const struct stat& st) {
        const std::string name = shown.substr(shown.rfind('/') + 1);
        for (const auto& t : tests) {
            bool ok = false;
            if (t.kind == "type")
                ok = (t.value == "f" && S_ISREG(st.st_mode)) ||
                     (t.value == "d" && S_ISDIR(st.st_mode)) ||
                     (t.value == "l" && S_ISLNK(st.st_mode));
            else
                ok = ::fnmatch(t.value.c_str(), name.c_str(),
                               t.kind == "iname" ? FNM_CASEFOLD : 0) == 0;
            if (ok == t.negate)
                return false;
        }
        return true;
    };

    int status = 0;
    std::vector<std::string> found;
    auto runExec = [&](const std::vector<std::string>& paths) {
        std::vector<std::string> words;
        for (const auto& w : exec) {
            if (w == "{}")
                words.insert(words.end(), paths.begin(), paths.end());
            else
                words.push_back(w);
        }
        if (!words.empty() && c.shell.runCommand(words, c.io) != 0)
            status = 1;
    };
    auto visit = [&](auto& self, const std::string& shown, int depth, bool isStart) -> void {
        const auto st = statPath(c, shown, followLinks || (isStart && false));
        if (!st) {
            c.err("find: " + shown + ": No such file or directory\n");
            status = 1;
            return;
        }
        if (depth >= minDepth && matches(shown, *st)) {
            if (exec.empty())
                c.out(shown + "\n");
            else if (execBatch)
                found.push_back(shown);
            else
                runExec({shown});
        }
        if (!S_ISDIR(st->st_mode) || depth >= maxDepth)
            return;
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry :
             fs::directory_iterator(c.shell.environment().vfs().hostPath(c.path(shown)), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const auto& name : names)
            self(self, (shown.ends_with('/') ? shown : shown + "/") + name, depth + 1, false);
    };
    for (const auto& start : starts)
        visit(visit, start, 0, true);
    if (!found.empty())
        runExec(found);
    return status;
}

struct DfRow {
    std::string filesystem, mount;
    uint64_t total, used;
};

// df -k [PATH]: the storage (FUSE), /data and the read-only system partition.
int cmdDf(CommandContext& c) {
    auto& env = c.shell.environment();
    const uint64_t total = 115249236;  // 1K blocks
    const uint64_t used =
        env.state().flag("storage-full") ? total : 8130936 + env.vfs().storageUsed() / 1024;
    const DfRow storage{"/dev/fuse", "/storage/emulated", total, used};
    const DfRow data{"/dev/block/dm-48", "/data", total, used};
    const DfRow system{"/dev/block/dm-5", "/", 3170304, 3170304};
    std::vector<DfRow> rows;
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < c.args.size(); ++i)
        if (!c.args[i].starts_with('-'))
            paths.push_back(c.args[i]);
    if (paths.empty())
        rows = {system, data, storage};
    for (const auto& p : paths) {
        const std::string path = Vfs::canonical(c.path(p));
        if (!statPath(c, path, true)) {
            c.err("df: " + p + ": No such file or directory\n");
            return 1;
        }
        if (path.starts_with("/storage"))
            rows.push_back(storage);
        else if (path == "/data" || path.starts_with("/data/"))
            rows.push_back(data);
        else
            rows.push_back(system);
    }
    std::string out = "Filesystem        1K-blocks     Used Available Use% Mounted on\n";
    for (const auto& r : rows) {
        const uint64_t available = r.total - std::min(r.used, r.total);
        const int percent = static_cast<int>((r.used * 100 + r.total - 1) / r.total);
        out += format("%-17s %9llu %8llu %9llu %3d%% %s\n", r.filesystem.c_str(),
                      static_cast<unsigned long long>(r.total),
                      static_cast<unsigned long long>(r.used),
                      static_cast<unsigned long long>(available), percent, r.mount.c_str());
    }
    return c.out(out) ? 0 : 1;
}

// Input of a text filter: the named files, or standard input.
std::optional<std::vector<std::pair<std::string, std::string>>> filterInput(
    CommandContext& c, const std::vector<std::string>& files, const char* name) {
    std::vector<std::pair<std::string, std::string>> inputs;
    if (files.empty())
        inputs.emplace_back("", c.readStdin());
    for (const auto& f : files) {
        auto content = c.shell.environment().vfs().readFile(c.path(f));
        if (!content) {
            c.err(std::string(name) + ": " + f + ": No such file or directory\n");
            return std::nullopt;
        }
        inputs.emplace_back(f, *content);
    }
    return inputs;
}

int cmdGrep(CommandContext& c) {
    bool ignoreCase = false, invert = false, count = false, quiet = false, fixed = false,
         extended = false;
    std::optional<std::string> pattern;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        const auto& a = c.args[i];
        if (a == "-e" && i + 1 < c.args.size()) {
            pattern = c.args[++i];
        } else if (a.size() > 1 && a[0] == '-' && !pattern) {
            for (const char f : a.substr(1)) {
                ignoreCase |= f == 'i';
                invert |= f == 'v';
                count |= f == 'c';
                quiet |= f == 'q';
                fixed |= f == 'F';
                extended |= f == 'E';
            }
        } else if (!pattern) {
            pattern = a;
        } else {
            files.push_back(a);
        }
    }
    if (!pattern) {
        c.err("grep: no pattern\n");
        return 2;
    }
    std::string expression = *pattern;
    if (fixed)
        expression = std::regex_replace(expression, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    std::regex re;
    try {
        auto flags = extended || fixed ? std::regex::extended : std::regex::basic;
        if (ignoreCase)
            flags |= std::regex::icase;
        re = std::regex(expression, flags);
    } catch (const std::regex_error&) {
        c.err("grep: bad regex '" + *pattern + "'\n");
        return 2;
    }
    const auto inputs = filterInput(c, files, "grep");
    if (!inputs)
        return 2;
    bool any = false;
    for (const auto& [file, text] : *inputs) {
        int matched = 0;
        for (const auto& line : lines(text)) {
            if (std::regex_search(line, re) == invert)
                continue;
            ++matched;
            any = true;
            if (!count && !quiet)
                c.out((files.size() > 1 ? file + ":" : "") + line + "\n");
        }
        if (count && !quiet)
            c.out((files.size() > 1 ? file + ":" : "") + std::to_string(matched) + "\n");
    }
    return any ? 0 : 1;
}

int cmdTail(CommandContext& c) {
    long long count = 10;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        const auto& a = c.args[i];
        if (a == "-n" && i + 1 < c.args.size())
            count = number(c.args[++i]).value_or(10);
        else if (a.starts_with("-n"))
            count = number(a.substr(2)).value_or(10);
        else if (a.size() > 1 && a[0] == '-')
            count = number(a.substr(1)).value_or(10);
        else
            files.push_back(a);
    }
    const auto inputs = filterInput(c, files, "tail");
    if (!inputs)
        return 1;
    for (const auto& [file, text] : *inputs) {
        const auto all = lines(text);
        const auto first = all.size() > static_cast<std::size_t>(std::max(count, 0LL))
                               ? all.size() - static_cast<std::size_t>(count)
                               : 0;
        for (std::size_t k = first; k < all.size(); ++k)
            c.out(all[k] + "\n");
    }
    return 0;
}

int cmdWc(CommandContext& c) {
    bool l = false, w = false, bytes = false;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        if (c.args[i].starts_with('-') && c.args[i].size() > 1) {
            l |= c.args[i].find('l') != std::string::npos;
            w |= c.args[i].find('w') != std::string::npos;
            bytes |= c.args[i].find('c') != std::string::npos;
        } else {
            files.push_back(c.args[i]);
        }
    }
    if (!l && !w && !bytes)
        l = w = bytes = true;
    const auto inputs = filterInput(c, files, "wc");
    if (!inputs)
        return 1;
    for (const auto& [file, text] : *inputs) {
        std::vector<std::string> counts;
        if (l)
            counts.push_back(std::to_string(std::count(text.begin(), text.end(), '\n')));
        if (w) {
            std::istringstream in(text);
            std::string word;
            std::size_t n = 0;
            while (in >> word)
                ++n;
            counts.push_back(std::to_string(n));
        }
        if (bytes)
            counts.push_back(std::to_string(text.size()));
        std::string out;
        for (const auto& n : counts)
            out += (out.empty() ? "" : " ") + n;
        c.out(out + (file.empty() ? "" : " " + file) + "\n");
    }
    return 0;
}

int cmdGetprop(CommandContext& c) {
    auto& state = c.shell.environment().state();
    if (c.args.size() == 1) {
        std::string out;
        for (const auto& [name, value] : state.properties())
            out += "[" + name + "]: [" + value + "]\n";
        return c.out(out) ? 0 : 1;
    }
    std::string value = state.property(c.args[1]);
    if (value.empty() && c.args.size() > 2)
        value = c.args[2];
    return c.out(value + "\n") ? 0 : 1;
}

int cmdSettings(CommandContext& c) {
    auto& state = c.shell.environment().state();
    const auto& a = c.args;
    static const std::set<std::string> kNamespaces{"system", "secure", "global"};
    if (a.size() >= 3 && !kNamespaces.contains(a[2])) {
        c.err("Invalid namespace '" + a[2] + "'\n");
        return 255;
    }
    if (a.size() == 4 && a[1] == "get")
        return c.out(state.setting(a[2], a[3]) + "\n") ? 0 : 1;
    if (a.size() >= 5 && a[1] == "put") {
        state.putSetting(a[2], a[3], a[4]);
        return 0;
    }
    c.err("Invalid arguments\n");
    return 255;
}

int cmdWm(CommandContext& c) {
    auto& state = c.shell.environment().state();
    const auto& a = c.args;
    if (a.size() == 2 && a[1] == "size") {
        const auto s = state.identity().screen;
        return c.out("Physical size: " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                     "\n")
                   ? 0
                   : 1;
    }
    if (a.size() == 2 && a[1] == "density")
        return c.out("Physical density: 420\n") ? 0 : 1;
    if (a.size() >= 2 && a[1] == "user-rotation") {
        if (a.size() == 2)
            return c.out(state.userRotation() + "\n") ? 0 : 1;
        if (a.size() == 3 && a[2] == "free") {
            state.setUserRotation("free");
            return 0;
        }
        if (a.size() == 4 && a[2] == "lock" && a[3].size() == 1 && a[3][0] >= '0' &&
            a[3][0] <= '3') {
            state.setUserRotation("lock " + a[3]);
            return 0;
        }
        c.err("Error: argument required: free or lock [rotation]\n");
        return 255;
    }
    c.err("Error: unknown command '" + (a.size() > 1 ? a[1] : std::string()) + "'\n");
    return 255;
}

int cmdDumpsys(CommandContext& c) {
    if (c.args.size() >= 2 && c.args[1] == "battery") {
        return c.out(
                   "Current Battery Service state:\n"
                   "  AC powered: false\n"
                   "  USB powered: true\n"
                   "  Wireless powered: false\n"
                   "  Dock powered: false\n"
                   "  Max charging current: 500000\n"
                   "  Max charging voltage: 5000000\n"
                   "  Charge counter: 3742000\n"
                   "  status: 2\n"
                   "  health: 2\n"
                   "  present: true\n"
                   "  level: 85\n"
                   "  scale: 100\n"
                   "  voltage: 4215\n"
                   "  temperature: 315\n"
                   "  technology: Li-ion\n"
                   "  Charging state: 1\n"
                   "  Charging policy: 1\n"
                   "  Capacity level: -1\n")
                   ? 0
                   : 1;
    }
    c.err("Can't find service: " + (c.args.size() > 1 ? c.args[1] : std::string()) + "\n");
    return 0;
}

int listPackages(CommandContext& c, const Args& a, std::size_t from) {
    const bool thirdParty =
        std::find(a.begin() + static_cast<std::ptrdiff_t>(from), a.end(), "-3") != a.end();
    std::vector<std::string> names = c.shell.environment().state().packages();
    if (!thirdParty) {
        for (const char* system :
             {"android", "com.android.settings", "com.android.systemui", "com.google.android.gms"})
            names.push_back(system);
    }
    std::string out;
    for (const auto& name : names)
        out += "package:" + name + "\n";
    return c.out(out) ? 0 : 1;
}

// Installs whatever was given; prints the result set by the control interface.
int finishInstall(CommandContext& c) {
    auto& state = c.shell.environment().state();
    const std::string result = state.installResult();
    c.out(result + "\n");
    if (result != "Success")
        return 1;
    state.addPackage("com.example.app" + std::to_string(state.packages().size() + 1));
    return 0;
}

int cmdPm(CommandContext& c) {
    const auto& a = c.args;
    if (a.size() >= 3 && a[1] == "list" && a[2] == "packages")
        return listPackages(c, a, 3);
    if (a.size() >= 3 && a[1] == "install") {
        const std::string apk = a.back();
        if (!c.shell.environment().vfs().readFile(c.path(apk))) {
            c.err("Error: Can't open file: " + apk + "\n");
            return 1;
        }
        return finishInstall(c);
    }
    c.err("Unknown command: " + (a.size() > 1 ? a[1] : std::string()) + "\n");
    return 255;
}

// cmd package install -S SIZE [options]: the APK's bytes arrive on stdin.
int cmdCmd(CommandContext& c) {
    const auto& a = c.args;
    if (a.size() >= 2 && a[1] == "package") {
        if (a.size() >= 4 && a[2] == "list" && a[3] == "packages")
            return listPackages(c, a, 4);
        if (a.size() >= 3 && a[2] == "install") {
            long long size = -1;
            for (std::size_t i = 3; i + 1 < a.size(); ++i)
                if (a[i] == "-S")
                    size = number(a[i + 1]).value_or(-1);
            if (size < 0) {
                c.err("Error: must either specify a package size or an APK file\n");
                return 1;
            }
            const std::string apk = c.readStdin(static_cast<std::size_t>(size));
            if (apk.size() < static_cast<std::size_t>(size)) {
                c.out("Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to read the full APK]\n");
                return 1;
            }
            return finishInstall(c);
        }
    }
    c.err("cmd: Can't find service: " + (a.size() > 1 ? a[1] : std::string()) + "\n");
    return 20;
}

int cmdIp(CommandContext& c) {
    const std::string ip = c.shell.environment().state().identity().wifiIp;
    const bool wlan0 = std::find(c.args.begin(), c.args.end(), "wlan0") != c.args.end();
    if (ip.empty() || !wlan0)
        return 0;
    const std::string broadcast = ip.substr(0, ip.rfind('.')) + ".255";
    return c.out(
               "27: wlan0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc mq state UP group "
               "default qlen 3000\n"
               "    inet " +
               ip + "/24 brd " + broadcast +
               " scope global wlan0\n"
               "       valid_lft forever preferred_lft forever\n")
               ? 0
               : 1;
}

std::string option(const Args& a, const std::string& name) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == name)
            return a[i + 1];
    return {};
}

// content query|read|call against the media store.
int cmdContent(CommandContext& c) {
    const auto& a = c.args;
    auto& media = c.shell.environment().media();
    const std::string uri = option(a, "--uri");
    const std::string sub = a.size() > 1 ? a[1] : "";
    if (sub == "query" && uri.starts_with("content://media/external/")) {
        std::string projection = option(a, "--projection");
        if (projection.empty())
            projection = "_id:media_type:_size:datetaken:date_added:duration:_data";
        const std::string where = option(a, "--where");
        std::set<int> types;
        std::smatch m;
        for (auto it = where.cbegin();
             std::regex_search(it, where.cend(), m, std::regex(R"(media_type\s*=\s*(\d))"));
             it = m.suffix().first)
            types.insert(std::stoi(m[1]));
        std::string out;
        int row = 0;
        for (const auto& item : media.scan()) {
            if (!types.empty() && !types.contains(item.mediaType))
                continue;
            std::string line = "Row: " + std::to_string(row++);
            std::istringstream columns(projection);
            std::string column;
            bool first = true;
            while (std::getline(columns, column, ':')) {
                std::string value = "NULL";
                if (column == "_id")
                    value = std::to_string(item.id);
                else if (column == "media_type")
                    value = std::to_string(item.mediaType);
                else if (column == "_size")
                    value = std::to_string(item.size);
                else if (column == "datetaken")
                    value = std::to_string(item.modifiedSeconds * 1000);
                else if (column == "date_added")
                    value = std::to_string(item.modifiedSeconds);
                else if (column == "duration" && item.durationMs > 0)
                    value = std::to_string(item.durationMs);
                else if (column == "_data")
                    value = item.path;
                line += (first ? " " : ", ") + column + "=" + value;
                first = false;
            }
            out += line + "\n";
        }
        return c.out(out.empty() ? "No result found.\n" : out) ? 0 : 1;
    }
    if (sub == "read") {
        std::smatch m;
        if (std::regex_match(
                uri, m,
                std::regex(R"(content://media/external/(images|video)/media/(\d+)/thumbnail)"))) {
            const auto item = media.find(std::stoll(m[2]));
            if (item && item->mediaType == (m[1] == "images" ? 1 : 3))
                if (const auto thumbnail = media.thumbnail(*item))
                    return c.out(*thumbnail) ? 0 : 1;
        }
        c.err("Error while accessing provider:media\njava.io.FileNotFoundException: No item at " +
              uri + "\n");
        return 1;
    }
    if (sub == "call" && uri == "content://media" && option(a, "--method") == "scan_file") {
        const std::string path = Vfs::canonical(c.path(option(a, "--arg")));
        return c.out("Result: Bundle[{uri=content://media/external_primary/file/" +
                     std::to_string(media.idOf(path)) + "}]\n")
                   ? 0
                   : 1;
    }
    c.err("Error: unsupported content command\n");
    return 1;
}

// [ EXPR ] and test EXPR: -e -f -d -s -r -w PATH, -n -z STR, = != -eq -ne -lt -gt, !.
int cmdTest(CommandContext& c) {
    Args a(c.args.begin() + 1, c.args.end());
    if (c.args[0] == "[") {
        if (a.empty() || a.back() != "]") {
            c.err("sh: [: missing ]\n");
            return 2;
        }
        a.pop_back();
    }
    bool negate = false;
    while (!a.empty() && a.front() == "!") {
        negate = !negate;
        a.erase(a.begin());
    }
    bool result = false;
    if (a.empty()) {
        result = false;
    } else if (a.size() == 1) {
        result = !a[0].empty();
    } else if (a.size() == 2) {
        const auto& op = a[0];
        if (op == "-n" || op == "-z") {
            result = (op == "-n") == !a[1].empty();
        } else {
            const auto st = statPath(c, a[1], true);
            if (op == "-e" || op == "-r" || op == "-w")
                result = st.has_value();
            else if (op == "-f")
                result = st && S_ISREG(st->st_mode);
            else if (op == "-d")
                result = st && S_ISDIR(st->st_mode);
            else if (op == "-s")
                result = st && st->st_size > 0;
            else if (op == "-L" || op == "-h")
                result = statPath(c, a[1], false) && S_ISLNK(statPath(c, a[1], false)->st_mode);
            else {
                c.err("sh: " + c.args[0] + ": " + op + ": unknown operator\n");
                return 2;
            }
            if (op == "-w" && st)
                result = !c.shell.environment().vfs().writeError(c.path(a[1]));
        }
    } else if (a.size() == 3) {
        const auto& op = a[1];
        const auto x = number(a[0]), y = number(a[2]);
        if (op == "=" || op == "==")
            result = a[0] == a[2];
        else if (op == "!=")
            result = a[0] != a[2];
        else if (x && y && op == "-eq")
            result = *x == *y;
        else if (x && y && op == "-ne")
            result = *x != *y;
        else if (x && y && op == "-lt")
            result = *x < *y;
        else if (x && y && op == "-gt")
            result = *x > *y;
        else if (x && y && op == "-le")
            result = *x <= *y;
        else if (x && y && op == "-ge")
            result = *x >= *y;
        else {
            c.err("sh: " + c.args[0] + ": bad expression\n");
            return 2;
        }
    } else {
        c.err("sh: " + c.args[0] + ": too many arguments\n");
        return 2;
    }
    return result != negate ? 0 : 1;
}

// The version of the video server this phone's app_process accepts.
constexpr const char* kServerClass = "com.genymobile.scrcpy.Server";
constexpr const char* kServerVersion = "5.0.1";
// The clock helper: a bare dex file on the class path.
constexpr const char* kClockHelperClass = "Reloj";

// CLASSPATH=FILE app_process DIR CLASS ARGS...
int cmdAppProcess(CommandContext& c) {
    auto& env = c.shell.environment();
    const auto& a = c.args;
    if (a.size() < 3) {
        c.err("Usage: app_process [java-options] cmd-dir start-class-name [options]\n");
        return 1;
    }
    const std::string className = a[2];
    const std::vector<std::string> args(a.begin() + 3, a.end());
    const auto cp = c.assignments.find("CLASSPATH");
    const std::string classpath = cp == c.assignments.end() ? "" : cp->second;
    // app_process loads the file when it starts: a later `rm` does not matter.
    const auto loaded = classpath.empty() ? std::nullopt : env.vfs().readFile(c.path(classpath));
    auto notFound = [&](const std::optional<std::string>& why = std::nullopt) {
        c.err(
            "Exception in thread \"main\" java.lang.ClassNotFoundException: Didn't find class \"" +
            className + "\" on path: DexPathList[[zip file \"" + classpath +
            "\"],nativeLibraryDirectories=[/system/lib64, /system_ext/lib64]]\n");
        if (why)
            c.err("\tSuppressed: java.io.IOException: Failed to open dex files from " + classpath +
                  " because: " + *why + "\n");
        return 1;
    };
    if (!loaded)
        return notFound();
    if (className == kClockHelperClass) {
        const std::span bytes(reinterpret_cast<const uint8_t*>(loaded->data()), loaded->size());
        if (auto problem = dex::dexHeaderProblem(bytes))
            return notFound(*problem);
    }
    // A server is a jar: a zip archive whose classes.dex app_process loads.
    if (className == kServerClass) {
        switch (platform::zipArchiveEntry(*loaded, "classes.dex")) {
            case platform::ZipContents::holdsEntry:
                break;
            case platform::ZipContents::notZip:
                return notFound("it is not a zip archive");
            case platform::ZipContents::noEntry:
                return notFound("the archive holds no classes.dex");
        }
        // The archive's dex must be one the runtime can open.
        const auto dexFile = platform::zipEntryBytes(*loaded, "classes.dex", loaded->size() * 8);
        if (!dexFile)
            return notFound("classes.dex cannot be read");
        const std::span dexBytes(reinterpret_cast<const uint8_t*>(dexFile->data()),
                                 dexFile->size());
        if (auto problem = dex::dexHeaderProblem(dexBytes))
            return notFound("classes.dex: " + *problem);
    }
    if (className == kServerClass && (args.empty() || args[0] != kServerVersion)) {
        c.err("ERROR: this server is version " + std::string(kServerVersion) +
              ", the PC asked for \"" + (args.empty() ? std::string() : args[0]) + "\"\n");
        return 1;
    }
    const auto status = env.runProgram(className, args, *loaded, c.io);
    return status ? *status : notFound();
}

}  // namespace

const std::map<std::string, Builtin>& builtins() {
    static const std::map<std::string, Builtin> table{
        {"[", cmdTest},
        {"app_process", cmdAppProcess},
        {"cat", cmdCat},
        {"cd", cmdCd},
        {"cmd", cmdCmd},
        {"content", cmdContent},
        {"df", cmdDf},
        {"dumpsys", cmdDumpsys},
        {"echo", cmdEcho},
        {"exit", cmdExit},
        {"false", cmdFalse},
        {"find", cmdFind},
        {"getprop", cmdGetprop},
        {"grep", cmdGrep},
        {"ip", cmdIp},
        {"pm", cmdPm},
        {"printf", cmdPrintf},
        {"rm", cmdRm},
        {"settings", cmdSettings},
        {"stat", cmdStat},
        {"tail", cmdTail},
        {"test", cmdTest},
        {"true", cmdTrue},
        {"wc", cmdWc},
        {"wm", cmdWm},
    };
    return table;
}

}  // namespace zelvo::sim
