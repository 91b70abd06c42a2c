#pragma once
// Lambdas joined into one visitor for std::visit.

namespace vq::platform {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace vq::platform
