#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace ql {

// A read-only view of one table inside a received message's own copy of its
// payload, sharing that copy's ownership: the bytes live as long as the last
// view of them. Holds no type of its own, so the many table types share one
// copy, move and destruction.
class SharedTableView {
public:
    SharedTableView() = default;
    SharedTableView(std::shared_ptr<const void> owner, const void* table)
        : _owner(std::move(owner)), _table(table) {}

    explicit operator bool() const { return _table != nullptr; }

protected:
    const void* Table() const { return _table; }

private:
    std::shared_ptr<const void> _owner;
    const void* _table = nullptr;
};

template <class T>
class TableView : public SharedTableView {
public:
    using SharedTableView::SharedTableView;

    const T* get() const { return static_cast<const T*>(Table()); }
    const T* operator->() const { return get(); }
    const T& operator*() const { return *get(); }
};

// The payload of every server-message signal, Signal<ServerMessage<T>>, one
// signal per member table T of the services' content unions: the
// envelope's id (for a response, the id of the request it answers; absent
// when the envelope has none) and the member's table.
//
// A listener may keep Content (or the whole record) after its call returns:
// it keeps the message's bytes alive. Id views the same storage; a listener
// that keeps the id without the record copies it. Copying the record copies
// two pointers and one count.
template <class TContent>
struct ServerMessage {
    std::optional<std::string_view> Id;
    TableView<TContent> Content;
};

}  // namespace ql
