#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

// One member of every element of a vector, read in place: by index, in order
// and with size(), like the vector itself. It stands where
// std::views::transform would, which clang 14 cannot compile over GCC 12's
// standard library. Valid while the vector is neither resized nor destroyed.
template <class Element, auto member> class MemberView {
    using Elements = std::vector<Element>;

public:
    using value_type = std::remove_cvref_t<decltype(std::declval<const Element&>().*member)>;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MemberView::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        iterator() = default;
        explicit iterator(typename Elements::const_iterator at) : at_(at) { }
        reference operator*() const { return (*at_).*member; }
        pointer operator->() const { return &**this; }
        iterator& operator++()
        {
            ++at_;
            return *this;
        }
        iterator operator++(int) { return iterator(at_++); }
        bool operator==(const iterator&) const = default;

    private:
        typename Elements::const_iterator at_;
    };

    explicit MemberView(const Elements& elements) : elements_(&elements) { }

    std::size_t size() const { return elements_->size(); }
    bool empty() const { return elements_->empty(); }
    const value_type& operator[](std::size_t i) const { return (*elements_)[i].*member; }
    const value_type& front() const { return elements_->front().*member; }
    const value_type& back() const { return elements_->back().*member; }
    iterator begin() const { return iterator(elements_->begin()); }
    iterator end() const { return iterator(elements_->end()); }

private:
    const Elements* elements_;
};
