#pragma once

#include <cstddef>
#include <memory>
#include <utility>

// A value whose storage its copies share until one of them is changed.
// Copying costs a reference count, so a document can be copied for an undo
// step whatever its followed points and camera rows weigh; edit() gives the
// storage to the one copy that changes it first. Compared by value, like what
// it holds, and read like it: only edit() and assignment change it.
template <typename T> class Shared {
public:
    Shared() = default;
    Shared(T value) : data_(std::make_shared<T>(std::move(value))) { }
    Shared& operator=(T value)
    {
        data_ = std::make_shared<T>(std::move(value));
        return *this;
    }

    const T& get() const { return data_ ? *data_ : emptyValue(); }
    operator const T&() const { return get(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // The value, no longer shared with any copy, to change in place.
    T& edit()
    {
        if (!data_) {
            data_ = std::make_shared<T>();
        } else if (data_.use_count() > 1) {
            data_ = std::make_shared<T>(*data_);
        }
        return *data_;
    }
    // Back to the empty value, without touching what copies still share.
    void clear() { data_.reset(); }

    // The storage read by this value, to recognise it again (a cache of what
    // was worked out from it); null while the value is empty.
    std::shared_ptr<const T> storage() const { return data_; }

    // The reading side of a container or a text.
    bool empty() const { return get().empty(); }
    std::size_t size() const { return get().size(); }
    auto begin() const { return get().begin(); }
    auto end() const { return get().end(); }
    decltype(auto) front() const { return get().front(); }
    decltype(auto) back() const { return get().back(); }
    decltype(auto) operator[](std::size_t i) const { return get()[i]; }

    friend bool operator==(const Shared& a, const Shared& b) { return a.data_ == b.data_ || a.get() == b.get(); }
    friend bool operator==(const Shared& a, const T& b) { return a.get() == b; }

private:
    static const T& emptyValue()
    {
        static const T value{};
        return value;
    }

    std::shared_ptr<T> data_;
};
