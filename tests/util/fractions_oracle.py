"""Reduced fractions of decimal texts, for the fraction parser's test.

Usage: fractions_oracle.py INPUT OUTPUT
Each line of INPUT is 'a' or 'a;b' with decimal numbers a and b (b nonzero); each line of OUTPUT
is the numerator and denominator of a / b in lowest terms. OUTPUT appears only when complete.
"""
import os
import sys
from fractions import Fraction


def main():
    src, dst = sys.argv[1], sys.argv[2]
    lines = []
    with open(src) as f:
        for text in f.read().split():
            a, _, b = text.partition(";")
            value = Fraction(a) / Fraction(b) if b else Fraction(a)
            lines.append("%d %d\n" % (value.numerator, value.denominator))
    with open(dst + ".part", "w") as f:
        f.writelines(lines)
    os.replace(dst + ".part", dst)


main()
