#!/usr/bin/env python3
"""Writes the lazy stubs of one shared library as x86-64 assembly.

    make-stubs.py --library FILE --pattern REGEX --name IDENT --output FILE.S
                  [--soname SONAME]

Every function the library exports under a name that REGEX matches as a
whole (global, defined, not weak) gets a stub of that name: a jump through
its slot, which is empty until the first call. The first call of any stub
goes through the library's common entry, which saves the argument
registers, asks SonveraLazyResolve (LazyStubs.h) for the function (that
opens the library on its first call) and jumps to it with the arguments
as they came. The record the resolver reads (soname, names, slots) is
written beside the stubs, laid out as LazyLibrary.

The soname is the library's own (its DT_SONAME) unless --soname names
another.
"""

import argparse
import re
import subprocess
import sys


def read_elf(args, library):
    return subprocess.run(["readelf", "-W"] + args + [library], check=True, capture_output=True,
                          text=True).stdout


def own_soname(library):
    match = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", read_elf(["-d"], library))
    if not match:
        sys.exit(f"make-stubs: {library} has no soname; give one with --soname")
    return match.group(1)


def exported_functions(library, pattern):
    names = set()
    for line in read_elf(["--dyn-syms"], library).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) < 8 or not fields[0].endswith(":"):
            continue
        kind, bind, section, name = fields[3], fields[4], fields[6], fields[7]
        if kind != "FUNC" or bind != "GLOBAL" or section == "UND":
            continue
        if "@" in name:
            base, _, version = name.partition("@")
            # A name's older versions (name@V, not name@@V) are not what a
            # program links against.
            if not version.startswith("@"):
                continue
            name = base
        if re.fullmatch(pattern, name):
            names.add(name)
    return sorted(names)


# The registers a call may carry arguments in, with their places in the
# common entry's frame: the eight vector registers at 0..127, the six
# integer ones and %rax (a variadic call's vector count) at 128..183.
SAVED = [(f"%xmm{i}", 16 * i, "movaps") for i in range(8)] + [
    (f"%{reg}", 128 + 8 * i, "movq") for i, reg in enumerate(["rdi", "rsi", "rdx", "rcx", "r8", "r9", "rax"])]


def emit_saves(emit, save):
    for reg, offset, move in SAVED:
        emit(f"\t{move} {reg}, {offset}(%rsp)" if save else f"\t{move} {offset}(%rsp), {reg}")


def assembly(ident, soname, names):
    out = []
    emit = out.append
    common = f"sonvera_lazy_common_{ident}"
    record = f"sonvera_lazy_library_{ident}"
    slots = f"sonvera_lazy_slots_{ident}"
    emit("# Written by make-stubs.py; do not edit.")
    emit("\t.text")
    for index, name in enumerate(names):
        emit(f"\t.globl {name}")
        emit(f"\t.type {name}, @function")
        emit("\t.p2align 4")
        emit(f"{name}:")
        emit("\t.cfi_startproc")
        emit(f"\tmovq {slots}+{8 * index}(%rip), %r11")
        emit("\ttestq %r11, %r11")
        emit("\tjz 1f")
        emit("\tjmpq *%r11")
        emit(f"1:\tmovl ${index}, %r11d")
        emit(f"\tjmp {common}")
        emit("\t.cfi_endproc")
        emit(f"\t.size {name}, .-{name}")
    # The common entry: on entry the stack is 8 off a 16-byte boundary (the
    # caller's return address); 184 bytes keep eight vector registers
    # aligned at 0..127 and the six argument registers with %rax (the
    # vector count of a variadic call) at 128..183, and align the call.
    emit("\t.p2align 4")
    emit(f"\t.type {common}, @function")
    emit(f"{common}:")
    emit("\t.cfi_startproc")
    emit("\tsubq $184, %rsp")
    emit("\t.cfi_adjust_cfa_offset 184")
    emit_saves(emit, save=True)
    emit(f"\tleaq {record}(%rip), %rdi")
    emit("\tmovl %r11d, %esi")
    emit("\tcall SonveraLazyResolve@PLT")
    emit("\tmovq %rax, %r11")
    emit_saves(emit, save=False)
    emit("\taddq $184, %rsp")
    emit("\t.cfi_adjust_cfa_offset -184")
    emit("\tjmpq *%r11")
    emit("\t.cfi_endproc")
    emit(f"\t.size {common}, .-{common}")

    emit("\t.section .rodata.str1.1,\"aMS\",@progbits,1")
    emit(f".Lsoname_{ident}:\n\t.asciz \"{soname}\"")
    for index, name in enumerate(names):
        emit(f".Lname_{ident}_{index}:\n\t.asciz \"{name}\"")
    emit("\t.section .data.rel.ro,\"aw\"")
    emit("\t.p2align 3")
    emit(f".Lnames_{ident}:")
    for index in range(len(names)):
        emit(f"\t.quad .Lname_{ident}_{index}")
    # LazyLibrary: soname, names, slots, count, then the resolver's handle.
    emit("\t.data")
    emit("\t.p2align 3")
    emit(f"\t.globl {record}")
    emit(f"\t.hidden {record}")
    emit(f"\t.type {record}, @object")
    emit(f"{record}:")
    emit(f"\t.quad .Lsoname_{ident}")
    emit(f"\t.quad .Lnames_{ident}")
    emit(f"\t.quad {slots}")
    emit(f"\t.quad {len(names)}")
    emit("\t.quad 0")
    emit(f"\t.size {record}, .-{record}")
    emit("\t.bss")
    emit("\t.p2align 3")
    emit(f"\t.type {slots}, @object")
    emit(f"{slots}:")
    emit(f"\t.zero {8 * len(names)}")
    emit(f"\t.size {slots}, .-{slots}")
    emit("\t.section .note.GNU-stack,\"\",@progbits")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True)
    parser.add_argument("--pattern", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--soname")
    args = parser.parse_args()
    names = exported_functions(args.library, args.pattern)
    if not names:
        sys.exit(f"make-stubs: no function of {args.library} matches {args.pattern}")
    text = assembly(args.name, args.soname or own_soname(args.library), names)
    try:
        with open(args.output) as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    with open(args.output, "w") as output:
        output.write(text)


if __name__ == "__main__":
    main()
