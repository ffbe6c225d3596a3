#include "tools/phone-sim/shell.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {

namespace fs = std::filesystem;

struct Redirect {
    int fd = 1;
    std::string op;  // ">", ">>", "<", ">&"
    std::string target;
};

struct ShellNode {
    enum class Kind { Simple, Pipeline, And, Or, Sequence, If, Group, Function, Not };
    Kind kind = Kind::Simple;
    std::vector<std::string> assignments;
    std::vector<std::string> words;
    std::vector<Redirect> redirects;
    std::vector<std::shared_ptr<const ShellNode>> children;
    std::string name;
};

namespace {

using NodePtr = std::shared_ptr<const ShellNode>;

struct Token {
    enum class Type { Word, Op, End };
    Type type = Type::End;
    std::string text;
};

bool isOperatorChar(char c) {
    return c == ';' || c == '|' || c == '&' || c == '(' || c == ')' || c == '<' || c == '>' ||
           c == '\n';
}

// Index just past the `)` closing the `$(` that starts at open.
std::size_t skipCommandSubstitution(const std::string& s, std::size_t open);

// Index just past a quoted part starting at i (s[i] is ' or ").
std::size_t skipQuoted(const std::string& s, std::size_t i) {
    const char quote = s[i++];
    while (i < s.size() && s[i] != quote) {
        if (quote == '"' && s[i] == '\\' && i + 1 < s.size()) {
            i += 2;
        } else if (quote == '"' && s[i] == '$' && i + 1 < s.size() && s[i + 1] == '(') {
            i = skipCommandSubstitution(s, i);
        } else {
            ++i;
        }
    }
    return std::min(i + 1, s.size());
}

std::size_t skipCommandSubstitution(const std::string& s, std::size_t open) {
    std::size_t i = open + 2;
    int depth = 1;
    while (i < s.size() && depth > 0) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            i = skipQuoted(s, i);
            continue;
        }
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '(')
            ++depth;
        if (c == ')')
            --depth;
        ++i;
    }
    return std::min(i, s.size());
}

std::optional<std::vector<Token>> tokenize(const std::string& s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (isOperatorChar(c)) {
            static const char* kOps[] = {"&&", "||", ">>", ">&", "&>", ";", "|",
                                         "&",  "(",  ")",  "<",  ">",  "\n"};
            for (const char* op : kOps) {
                if (s.compare(i, std::char_traits<char>::length(op), op) == 0) {
                    tokens.push_back({Token::Type::Op, op});
                    i += std::char_traits<char>::length(op);
                    break;
                }
            }
            continue;
        }
        // A redirection with a descriptor number: 2>, 2>>, 2>&, 1>&
        if (std::isdigit(static_cast<unsigned char>(c)) && i + 1 < s.size() &&
            (s[i + 1] == '>' || s[i + 1] == '<')) {
            std::string op(1, c);
            std::size_t j = i + 1;
            op += s[j++];
            if (j < s.size() && (s[j] == '>' || s[j] == '&') && op.back() == '>')
                op += s[j++];
            tokens.push_back({Token::Type::Op, op});
            i = j;
            continue;
        }
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' &&
               !isOperatorChar(s[i])) {
            if (s[i] == '\'' || s[i] == '"') {
                const std::size_t end = skipQuoted(s, i);
                if (end > s.size() || s[end - 1] != s[i] || end == i + 1)
                    return std::nullopt;  // unterminated quote
                i = end;
            } else if (s[i] == '\\') {
                i = std::min(i + 2, s.size());
            } else if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '(') {
                i = skipCommandSubstitution(s, i);
            } else {
                ++i;
            }
        }
        tokens.push_back({Token::Type::Word, s.substr(start, i - start)});
    }
    tokens.push_back({Token::Type::End, {}});
    return tokens;
}

bool isAssignment(const std::string& word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    return std::all_of(
               word.begin(), word.begin() + static_cast<std::ptrdiff_t>(eq),
               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }) &&
           !std::isdigit(static_cast<unsigned char>(word[0]));
}

// Recursive descent over the tokens; error() holds the first unexpected token.
class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    NodePtr parseScript() {
        auto list = parseList({});
        if (!failed_ && peek().type != Token::Type::End)
            fail();
        return failed_ ? nullptr : list;
    }
    std::string error() const { return unexpected_; }

  private:
    const Token& peek() const { return tokens_[pos_]; }
    bool isOp(const char* op) const { return peek().type == Token::Type::Op && peek().text == op; }
    bool isWord(const char* word) const {
        return peek().type == Token::Type::Word && peek().text == word;
    }
    void fail() {
        if (!failed_)
            unexpected_ = peek().type == Token::Type::End ? "end of file" : peek().text;
        failed_ = true;
    }
    void skipNewlines() {
        while (isOp("\n"))
            ++pos_;
    }

    NodePtr parseList(const std::set<std::string>& terminators) {
        auto node = std::make_shared<ShellNode>();
        node->kind = ShellNode::Kind::Sequence;
        while (!failed_) {
            while (isOp("\n") || isOp(";"))
                ++pos_;
            if (peek().type == Token::Type::End || isOp(")") ||
                (peek().type == Token::Type::Word && terminators.contains(peek().text)))
                break;
            node->children.push_back(parseAndOr());
            if (isOp(";") || isOp("\n") || isOp("&")) {
                ++pos_;
                continue;
            }
            break;
        }
        return node;
    }

    NodePtr parseAndOr() {
        NodePtr left = parsePipeline();
        while (!failed_ && (isOp("&&") || isOp("||"))) {
            auto node = std::make_shared<ShellNode>();
            node->kind = isOp("&&") ? ShellNode::Kind::And : ShellNode::Kind::Or;
            ++pos_;
            skipNewlines();
            node->children = {left, parsePipeline()};
            left = node;
        }
        return left;
    }

    NodePtr parsePipeline() {
        bool negate = false;
        if (isWord("!")) {
            negate = true;
            ++pos_;
        }
        auto pipeline = std::make_shared<ShellNode>();
        pipeline->kind = ShellNode::Kind::Pipeline;
        pipeline->children.push_back(parseCommand());
        while (!failed_ && isOp("|")) {
            ++pos_;
            skipNewlines();
            pipeline->children.push_back(parseCommand());
        }
        NodePtr result = pipeline;
        if (pipeline->children.size() == 1)
            result = pipeline->children.front();
        if (negate) {
            auto node = std::make_shared<ShellNode>();
            node->kind = ShellNode::Kind::Not;
            node->children = {result};
            result = node;
        }
        return result;
    }

    void expectWord(const char* word) {
        if (isWord(word))
            ++pos_;
        else
            fail();
    }

    NodePtr parseIfRest() {
        auto node = std::make_shared<ShellNode>();
        node->kind = ShellNode::Kind::If;
        node->children.push_back(parseList({"then"}));
        expectWord("then");
        node->children.push_back(parseList({"else", "elif", "fi"}));
        if (isWord("elif")) {
            ++pos_;
            node->children.push_back(parseIfRest());
            return node;  // the nested if consumed the "fi"
        }
        if (isWord("else")) {
            ++pos_;
            node->children.push_back(parseList({"fi"}));
        }
        expectWord("fi");
        return node;
    }

    void parseRedirects(ShellNode& node) {
        while (!failed_ && peek().type == Token::Type::Op && isRedirect(peek().text))
            parseRedirect(node);
    }

    static bool isRedirect(const std::string& op) {
        return op.find('>') != std::string::npos || op.find('<') != std::string::npos;
    }

    void parseRedirect(ShellNode& node) {
        std::string op = peek().text;
        ++pos_;
        if (peek().type != Token::Type::Word)
            return fail();
        Redirect r;
        if (std::isdigit(static_cast<unsigned char>(op[0]))) {
            r.fd = op[0] - '0';
            op.erase(0, 1);
        } else if (op == "<") {
            r.fd = 0;
        }
        if (op == "&>") {  // &>file: both streams
            node.redirects.push_back({1, ">", peek().text});
            r = {2, ">&", "1"};
        } else {
            r.op = op;
            r.target = peek().text;
        }
        ++pos_;
        node.redirects.push_back(r);
    }

    NodePtr parseCommand() {
        if (isWord("if")) {
            ++pos_;
            auto node = parseIfRest();
            auto copy = std::make_shared<ShellNode>(*node);
            parseRedirects(*copy);
            return copy;
        }
        if (isWord("{")) {
            ++pos_;
            auto node = std::make_shared<ShellNode>();
            node->kind = ShellNode::Kind::Group;
            node->children.push_back(parseList({"}"}));
            expectWord("}");
            parseRedirects(*node);
            return node;
        }
        if (peek().type == Token::Type::Word && tokens_[pos_ + 1].type == Token::Type::Op &&
            tokens_[pos_ + 1].text == "(") {
            auto node = std::make_shared<ShellNode>();
            node->kind = ShellNode::Kind::Function;
            node->name = peek().text;
            pos_ += 2;
            if (!isOp(")"))
                fail();
            ++pos_;
            skipNewlines();
            node->children.push_back(parseCommand());
            return node;
        }
        auto node = std::make_shared<ShellNode>();
        while (!failed_) {
            if (peek().type == Token::Type::Word) {
                if (node->words.empty() && isAssignment(peek().text))
                    node->assignments.push_back(peek().text);
                else
                    node->words.push_back(peek().text);
                ++pos_;
            } else if (peek().type == Token::Type::Op && isRedirect(peek().text)) {
                parseRedirect(*node);
            } else {
                break;
            }
        }
        if (node->words.empty() && node->assignments.empty() && node->redirects.empty())
            fail();
        return node;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    bool failed_ = false;
    std::string unexpected_;
};

// One field being built by expansion: its characters and which of them were
// quoted (quoted characters never glob).
struct Field {
    std::string text;
    std::string quoted;  // '1' per quoted character
    bool present = false;
    void add(char c, bool q) {
        text += c;
        quoted += q ? '1' : '0';
        present = true;
    }
};

ShellIo captureTo(std::string& buffer, const ShellIo& io) {
    return ShellIo{[&buffer](std::string_view s) {
                       buffer += s;
                       return true;
                   },
                   io.err, [] { return std::optional<std::string>(); }, -1};
}

}  // namespace

Shell::Shell(ShellEnvironment& environment) : environment_(environment) {
    variables_["PATH"] = "/product/bin:/apex/com.android.runtime/bin:/system/bin:/system/xbin";
    variables_["HOME"] = "/";
    variables_["EXTERNAL_STORAGE"] = "/sdcard";
}

Shell::~Shell() = default;

int Shell::run(const std::string& script, ShellIo& io) {
    const auto tokens = tokenize(script);
    if (!tokens) {
        io.err("sh: syntax error: unterminated quoted string\n");
        return 2;
    }
    Parser parser(*tokens);
    const auto tree = parser.parseScript();
    if (!tree) {
        io.err("sh: syntax error: '" + parser.error() + "' unexpected\n");
        return 2;
    }
    const int status = execute(*tree, io);
    return exit_.value_or(status);
}

void Shell::requestExit(int status) {
    exit_ = status;
}

int Shell::execute(const ShellNode& node, ShellIo& io) {
    if (exit_)
        return *exit_;
    switch (node.kind) {
        case ShellNode::Kind::Simple:
            status_ = executeSimple(node, io);
            break;
        case ShellNode::Kind::Pipeline:
            status_ = executePipeline(node, io);
            break;
        case ShellNode::Kind::And:
            status_ = execute(*node.children[0], io);
            if (status_ == 0)
                status_ = execute(*node.children[1], io);
            break;
        case ShellNode::Kind::Or:
            status_ = execute(*node.children[0], io);
            if (status_ != 0)
                status_ = execute(*node.children[1], io);
            break;
        case ShellNode::Kind::Not:
            status_ = execute(*node.children[0], io) == 0 ? 1 : 0;
            break;
        case ShellNode::Kind::Sequence:
            if (node.children.empty())
                status_ = 0;
            for (const auto& child : node.children) {
                execute(*child, io);
                if (exit_)
                    break;
            }
            break;
        case ShellNode::Kind::If:
            if (execute(*node.children[0], io) == 0)
                status_ = execute(*node.children[1], io);
            else
                status_ = node.children.size() > 2 ? execute(*node.children[2], io) : 0;
            break;
        case ShellNode::Kind::Group:
            status_ = execute(*node.children[0], io);
            break;
        case ShellNode::Kind::Function:
            functions_[node.name] = node.children[0];
            status_ = 0;
            break;
    }
    return exit_.value_or(status_);
}

int Shell::executePipeline(const ShellNode& node, ShellIo& io) {
    std::string input;
    bool haveInput = false;
    int status = 0;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const bool last = i + 1 == node.children.size();
        std::string output;
        ShellIo stage = last ? io : captureTo(output, io);
        if (i > 0)
            stage.inFd = -1;
        if (haveInput) {
            stage.in = [data = std::move(input),
                        done = false]() mutable -> std::optional<std::string> {
                if (done)
                    return std::nullopt;
                done = true;
                return data;
            };
        } else if (i > 0) {
            stage.in = [] { return std::optional<std::string>(); };
        }
        status = execute(*node.children[i], stage);
        input = std::move(output);
        haveInput = true;
    }
    return status;
}

int Shell::executeSimple(const ShellNode& node, ShellIo& io) {
    std::vector<std::string> args;
    for (const auto& word : node.words) {
        auto fields = expand(word, io);
        args.insert(args.end(), fields.begin(), fields.end());
    }
    std::map<std::string, std::string> assignments;
    for (const auto& a : node.assignments) {
        const auto eq = a.find('=');
        assignments[a.substr(0, eq)] = expandOne(a.substr(eq + 1), io);
    }

    // Redirections: /dev/null, files, and copies of descriptors.
    ShellIo local = io;
    std::vector<std::pair<std::string, std::shared_ptr<std::string>>> files;
    for (const auto& r : node.redirects) {
        const std::string target = expandOne(r.target, io);
        auto& slot = r.fd == 2 ? local.err : local.out;
        if (r.op == ">&") {
            slot = target == "2" ? local.err : local.out;
            continue;
        }
        const std::string path = Vfs::resolve(cwd_, target);
        if (r.op == "<") {
            auto content = environment_.vfs().readFile(path);
            if (!content) {
                io.err("sh: " + target + ": No such file or directory\n");
                return 1;
            }
            local.inFd = -1;
            local.in = [data = *content, done = false]() mutable -> std::optional<std::string> {
                if (done)
                    return std::nullopt;
                done = true;
                return data;
            };
            continue;
        }
        if (path == "/dev/null") {
            slot = [](std::string_view) { return true; };
            continue;
        }
        if (const auto error = environment_.vfs().writeError(path)) {
            io.err("sh: can't create " + target + ": " + *error + "\n");
            return 1;
        }
        auto buffer = std::make_shared<std::string>();
        if (r.op == ">>")
            *buffer = environment_.vfs().readFile(path).value_or("");
        files.emplace_back(path, buffer);
        slot = [buffer](std::string_view s) {
            *buffer += s;
            return true;
        };
    }

    int status = 0;
    if (args.empty()) {
        for (auto& [name, value] : assignments)
            variables_[name] = value;
    } else {
        status = runCommand(args, local, assignments);
    }
    for (const auto& [path, buffer] : files)
        std::ofstream(environment_.vfs().hostPath(path), std::ios::binary) << *buffer;
    return status;
}

int Shell::runCommand(const std::vector<std::string>& args, ShellIo& io,
                      const std::map<std::string, std::string>& assignments) {
    const std::string& name = args.front();
    if (const auto fn = functions_.find(name); fn != functions_.end()) {
        const NodePtr body = fn->second;  // a redefinition inside must not free it
        positional_.emplace_back(args.begin() + 1, args.end());
        const int status = execute(*body, io);
        positional_.pop_back();
        return status;
    }
    std::string base = name;
    if (name.starts_with("/system/bin/") || name.starts_with("/system/xbin/"))
        base = name.substr(name.rfind('/') + 1);
    const auto& table = builtins();
    const auto builtin = table.find(base);
    if (builtin == table.end()) {
        io.err("sh: " + name + ": not found\n");
        return 127;
    }
    CommandContext context{*this, args, io, assignments};
    return builtin->second(context);
}

std::string Shell::variable(const std::string& name) const {
    if (name == "?")
        return std::to_string(status_);
    if (name == "#")
        return std::to_string(positional_.empty() ? 0 : positional_.back().size());
    if (name == "@" || name == "*") {
        std::string all;
        if (!positional_.empty()) {
            for (const auto& arg : positional_.back())
                all += (all.empty() ? "" : " ") + arg;
        }
        return all;
    }
    if (name == "0")
        return "sh";
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const std::size_t index = std::stoul(name);
        if (positional_.empty() || index > positional_.back().size())
            return {};
        return positional_.back()[index - 1];
    }
    const auto it = variables_.find(name);
    return it == variables_.end() ? std::string() : it->second;
}

std::string Shell::commandOutput(const std::string& script, ShellIo& io) {
    std::string output;
    ShellIo capture = captureTo(output, io);
    const auto tokens = tokenize(script);
    if (tokens) {
        Parser parser(*tokens);
        if (const auto tree = parser.parseScript())
            status_ = execute(*tree, capture);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

std::vector<std::string> Shell::expand(const std::string& word, ShellIo& io) {
    std::vector<Field> fields(1);
    // Text from an expansion: split on blanks unless quoted.
    auto addExpanded = [&](const std::string& value, bool quoted) {
        if (quoted) {
            fields.back().present = true;
            for (const char c : value)
                fields.back().add(c, true);
            return;
        }
        for (const char c : value) {
            if (c == ' ' || c == '\t' || c == '\n') {
                if (fields.back().present)
                    fields.emplace_back();
            } else {
                fields.back().add(c, true);
            }
        }
    };
    // Reads $NAME, ${NAME}, $(...), $? at word[i] == '$'; returns the index after it.
    auto dollar = [&](std::size_t i, bool quoted) -> std::size_t {
        if (i + 1 >= word.size()) {
            fields.back().add('$', quoted);
            return i + 1;
        }
        const char next = word[i + 1];
        if (next == '(') {
            const std::size_t end = skipCommandSubstitution(word, i);
            addExpanded(commandOutput(word.substr(i + 2, end - i - 3), io), quoted);
            return end;
        }
        if (next == '{') {
            const auto close = word.find('}', i);
            if (close == std::string::npos) {
                fields.back().add('$', quoted);
                return i + 1;
            }
            addExpanded(variable(word.substr(i + 2, close - i - 2)), quoted);
            return close + 1;
        }
        if (next == '?' || next == '#' || next == '@' || next == '*' ||
            std::isdigit(static_cast<unsigned char>(next))) {
            addExpanded(variable(std::string(1, next)), quoted);
            return i + 2;
        }
        std::size_t j = i + 1;
        while (j < word.size() &&
               (std::isalnum(static_cast<unsigned char>(word[j])) || word[j] == '_'))
            ++j;
        if (j == i + 1) {
            fields.back().add('$', quoted);
            return i + 1;
        }
        addExpanded(variable(word.substr(i + 1, j - i - 1)), quoted);
        return j;
    };

    std::size_t i = 0;
    while (i < word.size()) {
        const char c = word[i];
        if (c == '\'') {
            const auto end = word.find('\'', i + 1);
            fields.back().present = true;
            for (std::size_t k = i + 1; k < end; ++k)
                fields.back().add(word[k], true);
            i = end + 1;
        } else if (c == '"') {
            fields.back().present = true;
            ++i;
            while (i < word.size() && word[i] != '"') {
                if (word[i] == '\\' && i + 1 < word.size() &&
                    std::string_view("$`\"\\\n").find(word[i + 1]) != std::string_view::npos) {
                    fields.back().add(word[i + 1], true);
                    i += 2;
                } else if (word[i] == '$') {
                    i = dollar(i, true);
                } else {
                    fields.back().add(word[i++], true);
                }
            }
            ++i;
        } else if (c == '\\') {
            if (i + 1 < word.size())
                fields.back().add(word[i + 1], true);
            i += 2;
        } else if (c == '$') {
            i = dollar(i, false);
        } else {
            fields.back().add(c, false);
            ++i;
        }
    }

    std::vector<std::string> out;
    for (const auto& field : fields) {
        if (!field.present)
            continue;
        bool globbing = false;
        std::string pattern;
        for (std::size_t k = 0; k < field.text.size(); ++k) {
            const char ch = field.text[k];
            const bool q = field.quoted[k] == '1';
            if (!q && (ch == '*' || ch == '?' || ch == '['))
                globbing = true;
            if (q && (ch == '*' || ch == '?' || ch == '[' || ch == '\\'))
                pattern += '\\';
            pattern += ch;
        }
        auto matches = globbing ? glob(pattern) : std::vector<std::string>();
        if (matches.empty())
            out.push_back(field.text);
        else
            out.insert(out.end(), matches.begin(), matches.end());
    }
    return out;
}

std::string Shell::expandOne(const std::string& word, ShellIo& io) {
    std::string joined;
    for (const auto& field : expand(word, io))
        joined += (joined.empty() ? "" : " ") + field;
    return joined;
}

// Globs in the last path component only: /data/local/tmp/zelvo-*.jar.
std::vector<std::string> Shell::glob(const std::string& pattern) const {
    const auto slash = pattern.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (dir.find_first_of("*?[") != std::string::npos)
        return {};
    std::string unescapedDir;
    for (std::size_t k = 0; k < dir.size(); ++k) {
        if (dir[k] == '\\' && k + 1 < dir.size())
            ++k;
        unescapedDir += dir[k];
    }
    std::vector<std::string> matches;
    std::error_code ec;
    const auto host =
        environment_.vfs().hostPath(Vfs::resolve(cwd_, unescapedDir.empty() ? "." : unescapedDir));
    for (const auto& entry : fs::directory_iterator(host, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') && !leaf.starts_with('.'))
            continue;
        if (::fnmatch(leaf.c_str(), name.c_str(), 0) == 0)
            matches.push_back(unescapedDir + name);
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

std::string CommandContext::readStdin(std::size_t limit) {
    std::string data;
    if (!io.in)
        return data;
    while (data.size() < limit) {
        auto chunk = io.in();
        if (!chunk)
            break;
        data += *chunk;
    }
    return data;
}

std::string CommandContext::path(const std::string& phonePath) const {
    return Vfs::resolve(shell.cwd(), phonePath);
}

}  // namespace zelvo::sim
