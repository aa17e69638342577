"""Writes the benchmark's inputs, in the game's style (CR LF, sections of
ten lines of which one is a nickname), below a game DATA folder:

  Bench/big.ini      one file of the given size
  Bench/line.ini     one file of that size that is a single line, no nickname
  Many/fNNNN.ini     many files of about 3 KiB
and the list files big.list and many.list naming them. With "case" first:

  Case/ItemNNNNN.ini 20,000 files of one section
and case.list, naming every tenth of them as on disk, and upper.list, the
same names in upper case, which a Linux system finds only ignoring case."""

import pathlib
import sys

SECTION = (b"[Ship]\r\nids_name = 12345\r\nnickname = ship_%d\r\nmass = 100.000000\r\n"
           b"; a comment line here\r\nhit_pts = 2000\r\ntype = FIGHTER\r\n"
           b"LODranges = 0, 75, 150, 1300\r\nexplosion_arch = explosion_small\r\nids_info = 66666\r\n")


def sections(first, count):
    return b"".join(SECTION % n for n in range(first, first + count))


def case_inputs(data, work):
    (data / "Case").mkdir(parents=True, exist_ok=True)
    for i in range(20000):
        (data / "Case" / ("Item%05d.ini" % i)).write_bytes(sections(i, 1))
    names = [b"Case Item%05d\r\n" % i for i in range(0, 20000, 10)]
    (work / "case.list").write_bytes(b"".join(names))
    (work / "upper.list").write_bytes(b"".join(name.upper() for name in names))


def main():
    if sys.argv[1] == "case":
        case_inputs(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
        return
    data, work, size, files = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    (data / "Bench").mkdir(parents=True, exist_ok=True)
    (data / "Many").mkdir(parents=True, exist_ok=True)

    with open(data / "Bench" / "big.ini", "wb") as out:
        written, n = 0, 0
        while written < size:
            chunk = sections(n, 2000)
            out.write(chunk)
            written += len(chunk)
            n += 2000
    with open(data / "Bench" / "line.ini", "wb") as out:
        piece = b"x" * (1 << 20)
        out.write(b"[Item]\r\nlong = ")
        for _ in range(size >> 20):
            out.write(piece)
    (work / "big.list").write_bytes(b"Bench big\r\nBench line\r\n")

    names = []
    for i in range(files):
        name = b"f%04d" % i
        (data / "Many" / (name.decode() + ".ini")).write_bytes(sections(i * 12, 12))  # about 3 KiB
        names.append(b"Many " + name + b"\r\n")
    (work / "many.list").write_bytes(b"".join(names))


main()
