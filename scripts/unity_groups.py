#!/usr/bin/env python3
"""Puts a library's source files into groups compiled together (CMake's unity groups).

Usage: unity_groups.py SIZE FILE...
Writes one line a file, in the order given: the group's number, or "-" for a file compiled on its
own, a tab, and the file.

Files compiled together share one scope: a name one file keeps to itself (in an unnamed namespace,
`static`, a namespace-scope constant, a macro) would meet the other files' names. A file joins a
group only when none of its own names appears as a word in another file of the group, nor any of
theirs in it: two helpers of the same name never meet, and no call of another file finds a helper
it did not mean. Files that include the X11 headers (directly or through the program's headers)
group only with each other: those headers define macros such as `Bool` and `Status`. A file that
instantiates a whole class template (`template class X<...>;`) never groups with one that defines
members of X out of line: there it would instantiate those members too, for variants they were
never written for. Files with a `using namespace` directive at file scope compile on their own (the
directive would reach the files after them). The names are found by a light reading of the text,
not by the compiler: a name it misses stops the build with a redefinition, never silently.
"""
import os
import re
import sys

WORD = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
TOKEN = re.compile(r"[A-Za-z_][A-Za-z_0-9]*|::|[{}();=\[\]<>,]|\S")
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z_0-9]*)", re.M)
COMMENTS = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
KEYWORDS = {"const", "constexpr", "constinit", "static", "inline", "extern", "thread_local", "volatile",
            "unsigned", "signed", "int", "long", "short", "char", "float", "double", "bool", "void", "auto",
            "struct", "class", "union", "enum", "typename", "template", "operator", "noexcept", "alignas",
            "std", "mutable", "final", "override", "decltype", "sizeof", "return"}


def strip(text):
    """The text without comments, string and character literals, and preprocessor lines."""
    def blank(m):
        s = m.group(0)
        return '""' if s[0] in 'R"' else ("''" if s[0] == "'" else " ")
    text = COMMENTS.sub(blank, text)
    lines = []
    cont = False
    for line in text.split("\n"):
        directive = cont or line.lstrip().startswith("#")
        cont = directive and line.endswith("\\")
        lines.append("" if directive else line)
    return "\n".join(lines)


def declared(statement):
    """The names a namespace-scope statement (its tokens up to ; or {) declares."""
    names = []
    toks = statement
    while toks[:2] == ["template", "<"]:
        depth, j = 0, 1
        for j in range(1, len(toks)):
            depth += {"<": 1, ">": -1}.get(toks[j], 0)
            if depth == 0:
                break
        toks = toks[j + 1:]
    if not toks:
        return names
    if toks[0] == "using" and len(toks) > 2 and toks[2] == "=":
        return [toks[1]]
    if toks[0] == "typedef":
        words = [t for t in toks if WORD.fullmatch(t)]
        return words[-1:]
    for i, t in enumerate(toks):
        if t in ("struct", "class", "union", "enum") and i + 1 < len(toks):
            j = i + 1
            if toks[j] in ("class", "struct"):
                j += 1
            if j < len(toks) and WORD.fullmatch(toks[j]) and toks[j] not in KEYWORDS:
                names.append(toks[j])
            return names
    # A function or a variable: the last word before the first (, =, [, { or ; outside <>.
    depth = 0
    last = None
    prev = None
    for t in toks:
        if t == "<":
            depth += 1
        elif t == ">":
            depth = max(0, depth - 1)
        elif depth == 0 and t in ("(", "=", "[", "{", ";", ","):
            break
        elif depth == 0 and WORD.fullmatch(t) and t not in KEYWORDS and prev != "operator":
            last = t
        prev = t
    if last and prev != "operator":
        names.append(last)
    return names


def own_names(text):
    """Names the file keeps to itself, and whether it has a file-scope using directive."""
    names = set(DEFINE.findall(text))
    toks = TOKEN.findall(strip(text))
    stack = []  # 'anon', 'ns', 'enum', 'block'
    statement = []
    using = False
    i = 0
    while i < len(toks):
        t = toks[i]
        at_ns = all(s in ("anon", "ns") for s in stack)
        in_anon = "anon" in stack
        if t == "{":
            if at_ns and statement[:1] == ["namespace"]:
                stack.append("ns" if len(statement) > 1 else "anon")
            elif at_ns and statement[:1] == ["extern"]:
                stack.append("ns")
            else:
                if at_ns and statement:
                    if in_anon or "static" in statement or "constexpr" in statement:
                        names.update(declared(statement + ["{"]))
                    if in_anon and statement[0] == "enum" and (len(statement) < 2 or statement[1] not in ("class", "struct")):
                        stack.append("enum")
                        statement = []
                        i += 1
                        continue
                stack.append("block")
            statement = []
        elif t == "}":
            kind = stack.pop() if stack else None
            if kind == "enum":
                statement = ["enum"]  # the rest up to ; may name variables
            else:
                statement = []
        elif stack and stack[-1] == "enum":
            if WORD.fullmatch(t) and (i == 0 or toks[i - 1] in ("{", ",")):
                names.add(t)
        elif t == ";":
            if at_ns and statement:
                if statement[:2] == ["using", "namespace"]:
                    using = True
                elif in_anon or "static" in statement or "constexpr" in statement or \
                        (statement[0] == "const" and "(" not in statement):
                    names.update(declared(statement + [";"]))
            statement = []
        else:
            statement.append(t)
        i += 1
    names.discard("main")
    return names, using


WHOLE_INSTANCE = re.compile(r"\btemplate\s+(?:class|struct)\s+([A-Za-z_][A-Za-z_0-9]*)\s*<")
MEMBER_OF_TEMPLATE = re.compile(r"\b([A-Za-z_][A-Za-z_0-9]*)\s*<[A-Za-z_0-9,\s]*>\s*::\s*~?[A-Za-z_][A-Za-z_0-9]*\s*\(")


def template_marks(text):
    """(marks of the class templates the file instantiates whole, of those it defines members of)."""
    body = strip(text)
    return ({"@template:" + n for n in WHOLE_INSTANCE.findall(body)},
            {"@template:" + n for n in MEMBER_OF_TEMPLATE.findall(body)})


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def system_headers(path, root, seen):
    """The system headers a file includes, directly or through the program's own headers."""
    found = set()
    try:
        with open(path, encoding="utf-8") as source:
            text = source.read()
    except OSError:
        return found
    for kind, name in INCLUDE.findall(text):
        if kind == "<":
            found.add(name)
            continue
        for base in (os.path.dirname(path), root):
            header = os.path.normpath(os.path.join(base, name))
            if os.path.exists(header):
                if header not in seen:
                    seen.add(header)
                    found |= system_headers(header, root, seen)
                break
    return found


def main():
    size = int(sys.argv[1])
    files = sys.argv[2:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    info = []
    for path in files:
        with open(path, encoding="utf-8") as source:
            text = source.read()
        names, using = own_names(text)
        words = set(WORD.findall(strip(text))) | set(DEFINE.findall(text))
        whole, members = template_marks(text)
        names |= whole
        words |= members
        x11 = any(h.startswith("X11/") for h in system_headers(path, root, set()))
        info.append((path, names, words, using, x11))
    groups = []  # [names, words, count, x11]
    out = []
    for path, names, words, using, x11 in info:
        if using or size <= 1:
            out.append("-\t" + path)
            continue
        for index, g in enumerate(groups):
            if g[2] < size and g[3] == x11 and not (names & g[1]) and not (g[0] & words):
                g[0] |= names
                g[1] |= words
                g[2] += 1
                out.append("%d\t%s" % (index, path))
                break
        else:
            groups.append([set(names), set(words), 1, x11])
            out.append("%d\t%s" % (len(groups) - 1, path))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
