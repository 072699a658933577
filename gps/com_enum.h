// The ports the system reports, plus the Garmin USB device: what the GPS settings and the
// auto-configuration offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const wchar_t *kGarminPortName = L"GARMIN USB";
constexpr int32_t kGarminPortNumber = 101;

struct ComPortEntry {
    int32_t number = 0;        // 1..255 for "COM%d:", "GPD%d:", "BTC%d:"; 101 Garmin; else 0
    std::wstring name;         // "COM3:"
    std::wstring description;  // the registry value name it was found under
};

// The number of a port name: i in 1..255 when the name is "COM", "GPD" or "BTC" + i + ":"
// (compared without regard to case), otherwise 0. "COM03:" is 0: the number is written as
// "%d" writes it.
int32_t SerialPortNumber(const std::wstring &name);

// One value of the serial-port map: its data is the port name (a colon is added when
// missing), its name the description (kept to 259 characters). False for data that is no
// name (empty).
bool MakeSerialEntry(const std::wstring &valueName, const std::wstring &data, ComPortEntry &entry);

// The part of a description after its last backslash, the whole text when it has none.
std::wstring ShortDescription(const std::wstring &description);

class CCOMEnum {
public:
    virtual ~CCOMEnum();
    // EnumerateSerial, then the Garmin entry in the last slot.
    virtual void EnumeratePorts();
    // The values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in the registry's order, and one
    // spare slot for EnumeratePorts.
    virtual void EnumerateSerial();
    virtual int GetPortCount() const;
    virtual int32_t GetPortNumber(int index) const;
    virtual std::wstring GetPortName(int index) const;
    virtual std::wstring GetPortDescription(int index) const;
    virtual std::wstring GetPortShortDescription(int index) const;

protected:
    int32_t count_ = 0;
    std::vector<ComPortEntry> entries_;
    uint32_t reserved_ = 0;

private:
    bool Valid(int index) const { return index >= 0 && index < count_ && index < static_cast<int>(entries_.size()); }
};
