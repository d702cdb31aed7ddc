"""Counts the lines, words and characters of the files named on the command line."""

import argparse
import sys


def count(text: str) -> tuple[int, int, int]:
    return text.count("\n"), len(text.split()), len(text)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("files", nargs="+", help="files to count")
    args = parser.parse_args()
    status = 0
    for name in args.files:
        try:
            with open(name, encoding="utf-8") as handle:
                lines, words, chars = count(handle.read())
        except (OSError, UnicodeDecodeError) as error:
            print(f"{name}: {error}", file=sys.stderr)
            status = 1
            continue
        print(f"{lines:8} {words:8} {chars:8} {name}")
    return status


if __name__ == "__main__":
    sys.exit(main())
