#pragma once

namespace harvoln {

// Common base of the objects an argument list may carry by reference
// (fields and parameters); anything else is rejected when binding.
class TObject {
public:
    virtual ~TObject() = default;
};

}  // namespace harvoln
