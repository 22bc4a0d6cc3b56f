#!/usr/bin/python3
"""compare_pair.py REF CUT [MLD_MAX]

Compares two WAV files with the sonivex module and prints what
`sonivex-cli [--mld-max MLD_MAX] REF CUT` prints, ending with its exit status:
the text report when the files differ, nothing when they are bit-exact,
"Error: <message>" for files that cannot be compared, and the message of an
unreadable or malformed file on standard error (status 101).
"""

import sys

import sonivex


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 2
    ref, cut = argv[1], argv[2]
    mld_max = float(argv[3]) if len(argv) == 4 else None
    try:
        result = sonivex.compare(ref, cut, mld_max=mld_max)
    except sonivex.ReportedError as error:
        print(f"Error: {error}")
        return error.exit_status
    except sonivex.Error as error:  # InputError, InvariantError
        print(error, file=sys.stderr)
        return error.exit_status
    sys.stdout.write(result.text_report)
    return result.exit_status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
