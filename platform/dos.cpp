// Placeholder until the drive table and file services land.
#include "platform/dos.h"

namespace platform {

struct Dos::Impl {};

// The configuration is not read: the answers below are fixed.
Dos::Dos(const DosConfig&) : impl_(std::make_unique<Impl>()) {}
Dos::~Dos() = default;
// 2 is DOS's "file not found"; the handle stays as the caller had it.
std::uint8_t Dos::Open(std::string_view, std::uint8_t, Handle&) { return 2; }
std::uint8_t Dos::Create(std::string_view, Handle&) { return 5; }
std::uint8_t Dos::Close(Handle) { return 6; }
// The count is cleared along with error 6 (invalid handle), so the caller does not read a stale
// one.
std::uint8_t Dos::Read(Handle, void*, std::uint16_t, std::uint16_t& d) { d = 0; return 6; }
std::uint8_t Dos::Write(Handle, const void*, std::uint16_t, std::uint16_t& d) { d = 0; return 6; }
std::uint8_t Dos::Seek(Handle, std::int32_t) { return 6; }
std::uint8_t Dos::Position(Handle, std::int32_t&) { return 6; }
std::uint8_t Dos::Size(Handle, std::int32_t&) { return 6; }
std::uint8_t Dos::Delete(std::string_view) { return 2; }
std::uint8_t Dos::MakeDirectory(std::string_view) { return 5; }
std::uint8_t Dos::ChangeDirectory(std::string_view) { return 3; }
char Dos::CurrentDrive() const { return 'C'; }
// Refuses every letter with 15 (invalid drive), even the current 'C'.
std::uint8_t Dos::SelectDrive(char) { return 15; }
// Succeeds whatever the letter, with a root that agrees with CurrentDrive.
std::uint8_t Dos::CurrentDirectory(char, std::string& out) const { out = "C:\\"; return 0; }
// -1 says the drive cannot be queried; 0 would read as a full disk.
std::int32_t Dos::FreeSpace(char) const { return -1; }
std::string Dos::HostPath(std::string_view) const { return {}; }
bool Dos::ArgumentToDos(std::string_view, std::string&) const { return false; }

FloppyBox::FloppyBox(std::string d) : directory_(std::move(d)) {}
// Returns false without touching the string.
bool FloppyBox::Open(std::string&) { return false; }
void FloppyBox::InsertNext() {}
void FloppyBox::InsertPrevious() {}
void FloppyBox::Insert(int) {}
std::string FloppyBox::CurrentFolder() const { return {}; }
std::string FloppyBox::Label() const { return {}; }
void FloppyBox::Save() const {}

}  // namespace platform
