#pragma once
// A platform service behind a small interface: the real one unless a
// replacement (tests) is set.

namespace harvoln {

template <class Interface>
class Seam {
public:
    explicit Seam(Interface& real) : real_(real) {}

    Interface& Current() const { return replacement_ != nullptr ? *replacement_ : real_; }

    // nullptr puts the real one back; returns the former replacement.
    Interface* Replace(Interface* replacement)
    {
        Interface* former = replacement_;
        replacement_ = replacement;
        return former;
    }

private:
    Interface& real_;
    Interface* replacement_ = nullptr;
};

}  // namespace harvoln
