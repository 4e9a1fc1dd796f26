#pragma once
// The sphere list shown in the list page's list box.

#include "list/SphereList.h"

#include <cstddef>
#include <limits>

class QListWidget;

class ListBoxSphereList : public SphereList {
public:
    explicit ListBoxSphereList(QListWidget* box);

    /// At most this many rows; one more raises EOutOfResources. Unlimited
    /// in the program, where memory is the limit.
    void setCapacity(std::size_t rows) { capacity_ = rows; }

    int count() const override;
    std::string rowText(int index) const override;
    int append(const std::string& text) override;
    void remove(int index) override;
    int selectedIndex() const override;
    void select(int index) override;
    void setRowText(int index, const std::string& text) override;
    void beginUpdate() override;
    void endUpdate() override;

private:
    QListWidget* box_;
    std::size_t capacity_ = std::numeric_limits<std::size_t>::max();
};
