#pragma once

#include <vector>

#include "platform/event.h"

namespace Korvath::Common {

/// A list that reports `Add`; every other change is silent.
template <typename T>
class ObservableList : public std::vector<T> {
public:
    virtual ~ObservableList() = default;

    bool ListModifiedEventEnabled = true;
    Event<> ListModified;

    void Add(T item) {
        this->push_back(std::move(item));
        OnListModified();
    }

protected:
    virtual void OnListModified() {
        if (ListModifiedEventEnabled) {
            ListModified.Raise();
        }
    }
};

}  // namespace Korvath::Common
