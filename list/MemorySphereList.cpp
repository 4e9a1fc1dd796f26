/*
 * Keeps the rows in a vector and the selection as an index into it, which remove() adjusts as rows
 * shift. Reading or setting a row out of range throws std::out_of_range.
 */
#include "list/MemorySphereList.h"

#include "list/ListErrors.h"
#include "outline/Errors.h"

int MemorySphereList::count() const {
    return static_cast<int>(rows_.size());
}

std::string MemorySphereList::rowText(int index) const {
    return rows_.at(static_cast<std::size_t>(index));
}

int MemorySphereList::append(const std::string& text) {
    if (rows_.size() >= capacity_)
        throw EOutOfResources(kInsertLineError);
    rows_.push_back(text);
    return count() - 1;
}

void MemorySphereList::remove(int index) {
    if (index < 0 || index >= count())
        return;
    rows_.erase(rows_.begin() + index);
    // With row 3 selected, removing row 1 makes it 2, removing row 3 gives -1.
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
}

void MemorySphereList::select(int index) {
    selected_ = (index >= 0 && index < count()) ? index : -1;
}

void MemorySphereList::setRowText(int index, const std::string& text) {
    rows_.at(static_cast<std::size_t>(index)) = text;
}
