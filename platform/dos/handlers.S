// The interrupt handlers of the DOS host, and their installation.
//   int 1Bh  (the BIOS saw Ctrl-Break): only noted; the host ends the program at its next key
//            poll, key wait or tick read, as the Ctrl-Break end of the programs.
//   int 23h  (DOS saw Ctrl-C or Ctrl-Break during one of its services): the same end at once.
//   int 24h  (a critical error: drive not ready, write protection, a damaged medium): the error
//            is noted and the DOS call fails, so the program shows its own retry prompt and
//            never DOS's "Abort, Retry, Fail".
// DOS restores the vectors of int 23h and int 24h when the program ends; int 1Bh is the BIOS's
// and is given back by DosRestoreHandlers on the exit path.
    .code16
    .section .text.handlers,"ax"

    .globl DosInstallHandlers
DosInstallHandlers:
    pushl %ebx
    push %es
    mov $0x351b, %ax
    int $0x21
    mov %bx, %cs:saved_break_vector
    mov %es, %cs:saved_break_vector+2
    pop %es
    popl %ebx
    mov $0x251b, %ax
    mov $on_break, %dx
    int $0x21
    mov $0x2523, %ax
    mov $on_ctrl_c, %dx
    int $0x21
    mov $0x2524, %ax
    mov $on_critical_error, %dx
    int $0x21
    retl

    .globl DosRestoreHandlers
DosRestoreHandlers:
    mov %cs:saved_break_vector+2, %ax
    test %ax, %ax
    jz 1f
    push %ds
    mov %cs:saved_break_vector, %dx
    mov %ax, %ds
    mov $0x251b, %ax
    int $0x21
    pop %ds
    movw $0, %cs:saved_break_vector+2
1:  retl

on_break:
    movb $1, %cs:DosBreakSeen
    iret

on_ctrl_c:
    // DOS calls this with the registers of the interrupted call, on the program's stack.
    mov %cs, %ax
    mov %ax, %ds
    mov %ax, %es
    movzwl %sp, %esp
    cld
    calll DosBreakEnd       // never returns

on_critical_error:
    // DI low byte: the error (0 write-protected, 2 not ready, 0Ah write fault, 0Bh read
    // fault, ...). AH bit 3: failing is allowed; bit 5: ignoring is allowed.
    push %ax
    mov %di, %ax
    mov $1, %ah
    mov %ax, %cs:DosCriticalError
    pop %ax
    mov $3, %al             // fail the call
    test $0x08, %ah
    jnz 1f
    test $0x20, %ah
    jz 1f
    mov $0, %al             // this DOS cannot fail it: ignore rather than abort
1:  iret

    .section .bss.handlers,"aw",@nobits
    .globl DosBreakSeen, DosCriticalError
saved_break_vector: .skip 4
DosCriticalError:   .skip 2 // 0100h + the error code of the last critical error, 0: none
DosBreakSeen:       .skip 1

    .section .note.GNU-stack,"",@progbits
