#pragma once
// Where the tests find the signed program files the build makes for them
// (tests/signed_files/make-signed-files.sh says what each one is). Needs only <windows.h>, so
// that the end-to-end tests can use it too.

#include <windows.h>

#include <algorithm>
#include <string>

namespace vellumor::signed_files {

// The build folder's signed_files folder as Windows programs under Wine see it (the Linux
// root is drive Z:), ending with a backslash.
inline std::wstring Folder() {
    const char* build = VELLUMOR_BUILD_DIR "/signed_files/";
    const int length = MultiByteToWideChar(CP_UTF8, 0, build, -1, nullptr, 0);
    std::wstring folder(length > 0 ? length - 1 : 0, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, build, -1, folder.data(), length);
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    return L"Z:" + folder;
}

// One of the files by name: L"signed.exe", L"timestamped.exe", L"root.pem"...
inline std::wstring Path(const wchar_t* name) { return Folder() + name; }

}  // namespace vellumor::signed_files
