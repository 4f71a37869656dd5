#!/usr/bin/env python3
"""Checks scripts/unity_groups.py on small files written to a temporary folder: files whose own
names would meet are kept apart, and the others share groups. Exit status 1 on a failure."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), "scripts", "unity_groups.py")

FILES = {
    # Two files with a helper of the same name in their unnamed namespaces.
    "a_helper.cpp": "namespace {\nint clamp8(int v) { return v & 255; }\n}\nint a() { return clamp8(3); }\n",
    "b_helper.cpp": "namespace x {\nnamespace {\nint clamp8(int v) { return v & 127; }\n}\n}\n",
    # A namespace-scope constant, a static function and a template helper; a file calling a name
    # the first one keeps to itself.
    "c_constant.cpp": "constexpr int kStride = 4;\nstatic float half(float v) { return v / 2; }\n"
                      "namespace { template <class T> void set_if(T& a, T b) { a = b; } }\n",
    "d_caller.cpp": "float half(float v);\nfloat d() { return half(2.0f); }\n",
    "e_stride.cpp": "namespace y { int f() { return kStride; } }\n",
    "f_set.cpp": "void set_if(int&, int);\n",
    # Enumerators of an unnamed enum and a macro.
    "g_enum.cpp": "namespace { enum Kind { kFirst, kSecond }; }\n#define WIDTH 3\n",
    "h_enum_user.cpp": "int kFirst = 3;\n",
    "m_macro_user.cpp": "int w = WIDTH;\n",
    # A file-scope using directive, and a file that includes the X11 headers.
    "i_using.cpp": "using namespace std;\n",
    "j_x11.cpp": "#include <X11/Xlib.h>\nint j();\n",
    # Files that share nothing of their own.
    "k_plain.cpp": "namespace { int k_only() { return 1; } }\nint k() { return k_only(); }\n",
    "l_plain.cpp": "namespace { int l_only() { return 2; } }\nint l() { return l_only(); }\n",
}
APART = [("a_helper.cpp", "b_helper.cpp"), ("c_constant.cpp", "d_caller.cpp"),
         ("c_constant.cpp", "e_stride.cpp"), ("c_constant.cpp", "f_set.cpp"),
         ("g_enum.cpp", "h_enum_user.cpp"), ("g_enum.cpp", "m_macro_user.cpp")]
ALONE = ["i_using.cpp"]
TOGETHER = [("k_plain.cpp", "l_plain.cpp"), ("a_helper.cpp", "k_plain.cpp")]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, text in sorted(FILES.items()):
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
            paths.append(path)
        out = subprocess.run([sys.executable, SCRIPT, "8"] + paths, capture_output=True, text=True,
                             check=True).stdout
        group = {}
        for line in out.splitlines():
            index, path = line.split("\t")
            group[os.path.basename(path)] = index
        if sorted(group) != sorted(FILES):
            failures.append("not every file named once: %s" % sorted(group))
        for a, b in APART:
            if group.get(a) != "-" and group.get(a) == group.get(b):
                failures.append("%s and %s share group %s" % (a, b, group.get(a)))
        for a in ALONE:
            if group.get(a) != "-":
                failures.append("%s is in group %s, not on its own" % (a, group.get(a)))
        x11 = group.get("j_x11.cpp")
        for name, index in group.items():
            if name != "j_x11.cpp" and index != "-" and index == x11:
                failures.append("%s shares the X11 file's group" % name)
        for a, b in TOGETHER:
            if group.get(a) == "-" or group.get(a) != group.get(b):
                failures.append("%s and %s apart (%s, %s)" % (a, b, group.get(a), group.get(b)))
        # Size 1: every file on its own.
        single = subprocess.run([sys.executable, SCRIPT, "1"] + paths, capture_output=True, text=True,
                                check=True).stdout
        if any(not line.startswith("-\t") for line in single.splitlines()):
            failures.append("size 1 still groups files")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
