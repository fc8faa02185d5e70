#pragma once
#include <cstdint>
#include <utility>

// Base of the reference-counted objects (archives, stream sounds, data readers). The creator holds the
// first reference; the last Release destroys the object. Counts are plain integers: one thread at a time.
class RefCounted {
public:
    virtual ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    int32_t QueryInterface(int32_t, int32_t) { return 1; }
    int32_t AddRef() { return ++count_; }
    // A count already at 0 (an object being destroyed) answers 0 and destroys nothing a second time.
    // Virtual so that an object whose count stands for its owner's (a surface held as a member) can pass
    // its Release on to the owner.
    virtual int32_t Release() {
        if (count_ == 0) return 0;
        if (--count_ == 0) {
            delete this;
            return 0;
        }
        return count_;
    }
    int32_t RefCount() const { return count_; }

protected:
    RefCounted() = default;
    // Lowers the count without ever destroying: for an object that lives as a member of its owner,
    // whose count the owner keeps above 0 while it lives.
    int32_t DropCount() { return count_ > 0 ? --count_ : 0; }

private:
    int32_t count_ = 1;
};

// Owns one reference to a RefCounted object. Adopt takes over a reference the caller already holds
// (a fresh object's first one); copies add a reference of their own.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    static RefPtr Adopt(T* object) {
        RefPtr p;
        p.object_ = object;
        return p;
    }
    static RefPtr Share(T* object) {
        if (object) object->AddRef();
        return Adopt(object);
    }
    RefPtr(const RefPtr& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr() { Reset(); }

    void Reset() {
        if (T* old = std::exchange(object_, nullptr)) old->Release();
    }
    // Gives the reference back to the caller.
    T* Detach() { return std::exchange(object_, nullptr); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
