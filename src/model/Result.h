#pragma once
// A value or a typed error. Failures in the model are values, never exceptions.
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

template <typename T, typename E>
class Result
{
    static_assert(!std::is_same_v<T, E>, "value and error types must differ");

public:
    Result(const T &value) : m_data(std::in_place_index<0>, value) {}
    Result(T &&value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(const E &error) : m_data(std::in_place_index<1>, error) {}
    Result(E &&error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_data); }
    T &value() & { return std::get<0>(m_data); }
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const E &error() const & { return std::get<1>(m_data); }
    E &&error() && { return std::get<1>(std::move(m_data)); }

    std::optional<T> toOptional() const
    {
        if (ok())
            return value();
        return std::nullopt;
    }

private:
    std::variant<T, E> m_data;
};

// Unwraps a Result inside a function that itself returns a Result with the same error
// type (or just the error): on failure the error is returned at once.
#define KV_TRY(var, expr)                                                                  \
    auto var##_result = (expr);                                                            \
    if (!var##_result.ok())                                                                \
        return std::move(var##_result).error();                                            \
    auto var = std::move(var##_result).value()
