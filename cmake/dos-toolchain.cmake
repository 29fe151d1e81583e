# The DOS programs: real-mode code for a 386 in one 64 KiB segment, built by clang 16 in its
# 16-bit mode (-m16: 32-bit code that runs in 16-bit mode) with no C or C++ runtime, optimised
# for size across the whole program (link-time optimisation through LLVM's plugin for GNU ld,
# which gets the same processor flags: it generates the code),
# linked by GNU ld with platform/dos/dos.ld at 0100h and stripped to a COM image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_ASM_COMPILER clang-16)
# The objects are LLVM bitcode, which the system's archiver only stores: nothing here is an
# archive but CMake's own compiler checks.
set(CMAKE_AR /usr/bin/ar)
set(CMAKE_RANLIB /usr/bin/true)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -march=i386: without it the compiler uses cmov and SSE2, which a 386 lacks. The arguments of
# every call travel in registers (-mregparm=3), the runtime helpers' included, since they are
# built the same way; nothing needs the stack aligned beyond 4 bytes.
set(TRONSEK_DOS_CPU_FLAGS "-m16 -march=i386 -mno-sse -mno-mmx -mregparm=3 -mstack-alignment=4")
set(CMAKE_CXX_FLAGS_INIT "${TRONSEK_DOS_CPU_FLAGS} -Oz -flto=full -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-use-cxa-atexit -fno-stack-protector -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${TRONSEK_DOS_CPU_FLAGS} -Oz -flto=full -fuse-ld=bfd -nostdlib -nostartfiles -static -Wl,--gc-sections -Wl,--build-id=none -Wl,-z,norelro -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments")
set(CMAKE_OBJCOPY /usr/bin/objcopy)
