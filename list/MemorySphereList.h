#pragma once
// A sphere list held in memory: the plain model of the list's behaviour,
// used where no window is needed.

#include "list/SphereList.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

class MemorySphereList : public SphereList {
public:
    /// At most this many rows; one more raises EOutOfResources.
    void setCapacity(std::size_t rows) { capacity_ = rows; }

    int count() const override;
    std::string rowText(int index) const override;
    int append(const std::string& text) override;
    void remove(int index) override;
    int selectedIndex() const override { return selected_; }
    void select(int index) override;
    void setRowText(int index, const std::string& text) override;

private:
    std::vector<std::string> rows_;
    int selected_ = -1;
    std::size_t capacity_ = std::numeric_limits<std::size_t>::max();
};
