#pragma once
// The gui test program's replacement of operator new: it counts the allocations the calling
// thread makes while a Counting object lives on it (other threads are not counted).
namespace allocs {

class Counting {
public:
    Counting();
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
    long Count() const;
};

}  // namespace allocs
