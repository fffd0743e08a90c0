#pragma once

#include "log/DeviceInfo.hpp"

namespace quelm::log {

/// The settings of a device or manager and the rules by which they change.
/// Every change that alters the stored settings is applied at once through
/// the virtual hooks, whose answer becomes the active flag. T is the derived
/// class, so that setters chain.
template <class T>
class DeviceInfoSetter {
public:
    DeviceInfoSetter() = default;
    DeviceInfoSetter(const DeviceInfoSetter&) = delete;
    DeviceInfoSetter& operator=(const DeviceInfoSetter&) = delete;
    virtual ~DeviceInfoSetter() = default;

    bool isActive() const { return info_.active; }
    bool isForced() const { return info_.forced; }
    SeverityLevel level() const { return info_.level; }
    const DeviceInfo& info() const { return info_; }

    bool hasHeaderRecord() const { return info_.headers[RECORD]; }
    bool hasHeaderTime() const { return info_.headers[TIME]; }
    bool hasHeaderTimeDuration() const { return info_.headers[TIME_DURATION]; }
    bool hasHeaderSecondDuration() const { return info_.headers[SECOND_DURATION]; }
    bool hasHeaderProcess() const { return info_.headers[PROCESS]; }
    bool hasHeaderThread() const { return info_.headers[THREAD]; }
    bool hasHeaderScope() const { return info_.headers[SCOPE]; }
    bool hasHeaderLine() const { return info_.headers[LINE]; }
    bool hasHeaderFunction() const { return info_.headers[FUNCTION]; }

    T& setLevel(SeverityLevel level) {
        const SeverityLevel value = filterLevel(level);
        if (value != info_.level) {
            info_.level = value;
            info_.active = applyLevel(value);
        }
        return self();
    }

    T& setHeader(Header header, bool on) {
        const bool value = filterHeader(header, on);
        if (value != info_.headers[header]) {
            info_.headers[header] = value;
            info_.active = applyHeader(header, value);
        }
        return self();
    }

    T& setHeaderRecord(bool on) { return setHeader(RECORD, on); }
    T& setHeaderTime(bool on) { return setHeader(TIME, on); }
    T& setHeaderTimeDuration(bool on) { return setHeader(TIME_DURATION, on); }
    T& setHeaderSecondDuration(bool on) { return setHeader(SECOND_DURATION, on); }
    T& setHeaderProcess(bool on) { return setHeader(PROCESS, on); }
    T& setHeaderThread(bool on) { return setHeader(THREAD, on); }
    T& setHeaderScope(bool on) { return setHeader(SCOPE, on); }
    T& setHeaderLine(bool on) { return setHeader(LINE, on); }
    T& setHeaderFunction(bool on) { return setHeader(FUNCTION, on); }

    T& setForced(bool forced) {
        if (forced != info_.forced) {
            info_.forced = forced;
            info_.active = update();
        }
        return self();
    }

    /// Takes the level and header flags of `other` (not its forced and
    /// active flags) and applies them once; returns the active flag.
    bool setInfo(const DeviceInfo& other) {
        bool changed = false;
        const SeverityLevel level = filterLevel(other.level);
        if (level != info_.level) {
            info_.level = level;
            changed = true;
        }
        for (std::size_t i = 0; i < kHeaderCount; ++i) {
            const bool value = filterHeader(static_cast<Header>(i), other.headers[i]);
            if (value != info_.headers[i]) {
                info_.headers[i] = value;
                changed = true;
            }
        }
        if (changed) info_.active = update();
        return info_.active;
    }

protected:
    virtual bool applyLevel(SeverityLevel) { return update(); }
    virtual bool applyHeader(Header, bool) { return update(); }
    /// Brings the destination in line with the settings; returns whether it is active.
    virtual bool update() = 0;
    virtual bool filterHeader(Header, bool on) { return on; }
    virtual SeverityLevel filterLevel(SeverityLevel level) { return level; }

private:
    T& self() { return static_cast<T&>(*this); }

    DeviceInfo info_;
};

} // namespace quelm::log
