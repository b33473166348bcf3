"""The keys and options are written the same everywhere a player reads them.

The README's keys table (under "## How to play") is the reference: every key
it lists must be in the game's --help (its "Keys:" block) and in the KEYS
section of its manual page, and those two list no key the table lacks.
Every option levelcheck's --help shows must be in the OPTIONS of levelcheck's
manual page. Each failure says what is missing where, and which file to edit."""
import argparse
import re
import subprocess
import sys


def readme_keys(path):
    """The first column of the keys table of "## How to play"."""
    keys, in_section, in_table = [], False, False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_section = line.strip() == "## How to play"
                continue
            if not in_section:
                continue
            if line.startswith("| key |"):
                in_table = True
                continue
            if in_table:
                if not line.startswith("|"):
                    break
                cell = line.split("|")[1].strip()
                if not set(cell) <= set("-: "):
                    keys.append(cell)
    return keys


def help_keys(text):
    """The labels of the "Keys:" block: two spaces, the label, two or more spaces."""
    keys, inside = [], False
    for line in text.splitlines():
        if line == "Keys:":
            inside = True
            continue
        if inside:
            if not line.strip():
                break
            m = re.match(r"  (\S.*?)(?:\s{2,}|$)", line)
            if m:
                keys.append(m.group(1))
    return keys


def roff_text(line):
    """A roff macro line's words as printed: no macro, quotes or escapes."""
    line = re.sub(r"^\.[A-Z]+\s*", "", line)
    line = line.replace('"', " ").replace("\\-", "-").replace("\\&", "")
    return " ".join(line.split())


def man_entries(path, section):
    """The tags (the line after each .TP) of a section of a manual page."""
    entries, inside, tag_next = [], False, False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith(".SH"):
                inside = line.split(None, 1)[1].strip() == section if " " in line else False
                continue
            if not inside:
                continue
            if line == ".TP":
                tag_next = True
            elif tag_next:
                entries.append(roff_text(line))
                tag_next = False
    return entries


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--readme", required=True)
    ap.add_argument("--game", required=True)
    ap.add_argument("--game-man", required=True)
    ap.add_argument("--levelcheck", required=True)
    ap.add_argument("--levelcheck-man", required=True)
    a = ap.parse_args()
    problems = []

    table = readme_keys(a.readme)
    if not table:
        problems.append("%s: no keys table under \"## How to play\"" % a.readme)
    game_help = subprocess.run([a.game, "--help"], capture_output=True, text=True).stdout
    listed = help_keys(game_help)
    man = man_entries(a.game_man, "KEYS")
    for key in table:
        if key not in listed:
            problems.append("the README's keys table has \"%s\", which the game's --help does "
                            "not list (its Keys: block in game/entry.cpp)" % key)
        if key not in man:
            problems.append("the README's keys table has \"%s\", which %s does not list under "
                            "KEYS (.TP, then the key)" % (key, a.game_man))
    for key in listed:
        if key not in table:
            problems.append("the game's --help lists \"%s\", which the README's keys table "
                            "lacks" % key)
    for key in man:
        if key not in table:
            problems.append("%s lists \"%s\" under KEYS, which the README's keys table lacks"
                            % (a.game_man, key))

    lc_help = subprocess.run([a.levelcheck, "--help"], capture_output=True, text=True).stdout
    options = sorted(set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", lc_help)))
    lc_man = " ".join(man_entries(a.levelcheck_man, "OPTIONS"))
    lc_tags = set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", lc_man))
    for opt in options:
        if opt not in lc_tags:
            problems.append("levelcheck --help shows %s, which %s does not describe under "
                            "OPTIONS" % (opt, a.levelcheck_man))
    if not options:
        problems.append("levelcheck --help shows no option")

    for p in problems:
        print(p)
    print("%d keys in the README, --help and %s; %d levelcheck options described"
          % (len(table), a.game_man, len(options)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
