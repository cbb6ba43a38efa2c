// Screenshots of the program's windows: copied from the screen, since the window belongs to
// another process, and written as a plain 24-bit BMP file.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "driver/driver.h"

namespace vellumor::e2e {
namespace {

class ScreenDc {
  public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
};

class MemoryDc {
  public:
    explicit MemoryDc(HDC like) : dc_(CreateCompatibleDC(like)) {}
    ~MemoryDc() {
        if (dc_) DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
};

class Bitmap {
  public:
    Bitmap(HDC like, int width, int height) : bitmap_(CreateCompatibleBitmap(like, width, height)) {}
    ~Bitmap() {
        if (bitmap_) DeleteObject(bitmap_);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    HBITMAP Get() const { return bitmap_; }

  private:
    HBITMAP bitmap_;
};

// Selects a GDI object into a DC for the life of the object and puts the old one back.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, old_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

template <typename T>
void Append(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

void Window::SaveScreenshot(const std::wstring& bmpPath) const {
    RECT rect{};
    if (!GetWindowRect(handle_, &rect))
        throw DriverError("cannot take a screenshot: the " + ToUtf8(name_) + " is gone");
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        throw DriverError("cannot take a screenshot: the " + ToUtf8(name_) + " is empty");

    ScreenDc screen;
    MemoryDc memory(screen.Get());
    Bitmap bitmap(screen.Get(), width, height);
    if (!screen.Get() || !memory.Get() || !bitmap.Get())
        throw DriverError("cannot take a screenshot: no GDI resources");
    std::vector<uint8_t> pixels;
    BITMAPINFO info{};
    {
        Selection selected(memory.Get(), bitmap.Get());
        if (!BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), rect.left, rect.top,
                    SRCCOPY | CAPTUREBLT)) {
            throw DriverError("cannot take a screenshot: BitBlt failed (error " +
                              std::to_string(GetLastError()) + ")");
        }
    }
    // Rows of 24-bit pixels, bottom-up, each padded to four bytes: the layout of a BMP file.
    int stride = (width * 3 + 3) & ~3;
    pixels.resize(static_cast<size_t>(stride) * static_cast<size_t>(height));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
    if (GetDIBits(memory.Get(), bitmap.Get(), 0, static_cast<UINT>(height), pixels.data(), &info,
                  DIB_RGB_COLORS) != height) {
        throw DriverError("cannot take a screenshot: GetDIBits failed");
    }

    std::string file;
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;  // "BM"
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = static_cast<DWORD>(header.bfOffBits + pixels.size());
    Append(file, header);
    Append(file, info.bmiHeader);
    file.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());

    HANDLE out = CreateFileW(bmpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (out == INVALID_HANDLE_VALUE) throw DriverError(L"cannot create the screenshot file " + bmpPath);
    DWORD written = 0;
    BOOL ok = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
    CloseHandle(out);
    if (!ok || written != file.size()) throw DriverError(L"cannot write the screenshot file " + bmpPath);
}

}  // namespace vellumor::e2e
