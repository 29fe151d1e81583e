// Entry of a DOS program loaded as a COM image at 0100h of its segment (CS = DS = ES = SS = PSP).
// Up to the processor check only 8086 instructions run, so that an older PC gets a sentence and
// exit code 1 instead of an invalid opcode. Then: the whole 64 KiB segment is ours or we stop,
// the stack goes to its top, the BSS is cleared, the memory block is shrunk to the segment (so
// that the copy buffer can be allocated beside it), the static constructors run, and DosMain
// takes over; it never returns.
    .code16
    .section .start,"ax"
    .globl _start
_start:
    cld
    pushf                   // bits 12-15 of FLAGS: always set on an 8086/8088/80186,
    pop %bx                 // always clear on a 286 in real mode, free on a 386 and later
    mov %bx, %ax
    and $0x0fff, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xf000, %ax
    cmp $0xf000, %ax
    je .Lold_processor
    mov %bx, %ax
    or $0xf000, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %bx
    popf
    test $0xf000, %ax
    jz .Lold_processor

    // A 386 from here on. The program needs its whole segment: DOS gives a COM program all
    // free memory, and PSP:0002 holds the first paragraph beyond it.
    mov %cs, %ax
    cmp $0xf000, %ax
    jae .Lno_memory
    add $0x1000, %ax
    cmp %ax, 2
    jb .Lno_memory

    movl $__stack_top, %esp // 32-bit code addresses the stack through ESP: its upper half is 0
    xorl %ebp, %ebp

    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb

    mov $0x4a00, %ax        // keep only our segment, so that int 21h/48h finds memory
    mov $0x1000, %bx
    int $0x21

    mov $__init_array_start, %si
1:  cmp $__init_array_end, %si
    jae 2f
    calll *(%si)
    add $4, %si
    jmp 1b
2:  calll DosMain
    mov $0x4cff, %ax        // DosMain ends the program itself; this is never reached
    int $0x21

.Lold_processor:
    mov $old_processor_text, %dx
    mov $0x4c01, %bx
    jmp .Lsay_and_leave
.Lno_memory:
    mov $no_memory_text, %dx
    mov $0x4c08, %bx
.Lsay_and_leave:
    mov $0x09, %ah
    int $0x21
    mov %bx, %ax
    int $0x21

    // Code page 437: 82h is e acute, 88h e circumflex.
old_processor_text:
    .ascii "Ce programme demande un processeur 386 ou plus r\x82\x63ent.\r\n$"
no_memory_text:
    .ascii "M\x82moire insuffisante pour lancer le programme.\r\n$"

    .section .note.GNU-stack,"",@progbits
