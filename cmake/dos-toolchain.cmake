# The DOS programs: real-mode code for a 386 in one 64 KiB segment, built by the system's GCC
# (-m16: 32-bit code that runs in 16-bit mode) with no C or C++ runtime, linked by GNU ld with
# platform/dos/dos.ld into a COM image at 0100h.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -march=i386: without it the compiler uses cmov and SSE2, which a 386 lacks. The arguments of
# every call travel in registers (-mregparm=3), the runtime helpers included, since they are built
# the same way; nothing needs the stack aligned beyond 4 bytes.
set(TRONSEK_DOS_CPU_FLAGS "-m16 -march=i386 -mno-sse -mno-mmx -mno-80387 -mregparm=3 -mpreferred-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "${TRONSEK_DOS_CPU_FLAGS} -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-use-cxa-atexit -fno-stack-protector -fno-gnu-unique -ffunction-sections -fdata-sections -fno-ident")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -nostartfiles -static -Wl,--gc-sections -Wl,--build-id=none -Wl,-z,norelro")
