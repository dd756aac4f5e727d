// Test helpers shared by the units' tests.
#pragma once

#include <string>

#include <zibname/zibname.h>

namespace zibname::test {

// A tag list made by ZibNameInit and released at the end of the scope.
class List {
public:
    List() { ZibNameInit(&list_); }
    ~List() { ZibNameDone(list_); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    operator TagList() const { return list_; }

    void Set(uint32_t id, const std::string &text) { ZibNameSetAsciiTag(list_, id, text.c_str()); }
    void SetLong(uint32_t id, int32_t value) { ZibNameSetLongTag(list_, id, value); }
    // The tag's text, or "<absent>" / "<error N>".
    std::string Get(uint32_t id) const {
        char buffer[1024];
        int32_t r = ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer);
        if (r == ZIBNAME_ENOTAG) return "<absent>";
        if (r != 0) return "<error " + std::to_string(r) + ">";
        return buffer;
    }

private:
    TagList list_ = nullptr;
};

} // namespace zibname::test
