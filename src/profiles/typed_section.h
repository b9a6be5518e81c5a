#pragma once

#include <optional>
#include <utility>

namespace kestrion {

// One section of a loaded profile entry held as a typed value. It is parsed from the entry the
// first time it is asked for, so each load parses it at most once and a section nobody asks for
// stays exactly as the file had it. A change marks it; only a marked section is written back into
// the entry, and only when the entry is about to become a document again.
template <typename T>
class TypedSection {
public:
    template <typename Parse>
    T& value(Parse&& parse)
    {
        if (!m_value)
            m_value = std::forward<Parse>(parse)();
        return *m_value;
    }

    void set(T value)
    {
        m_value = std::move(value);
        m_marked = true;
    }

    void mark() { m_marked = true; }

    template <typename Write>
    void flush(Write&& write)
    {
        if (m_marked && m_value)
            std::forward<Write>(write)(*m_value);
        m_marked = false;
    }

    void forget()
    {
        m_value.reset();
        m_marked = false;
    }

private:
    std::optional<T> m_value;
    bool m_marked = false;
};

}  // namespace kestrion
