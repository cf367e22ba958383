// The table of run-time error numbers and their meanings.
#include "run_time_errors.h"

// Pairs each run-time error number with its Ukrainian meaning and finds an entry by linear scan.
// Numbers stay unique and ascending, as the header promises; the scan itself would work in any
// order.
const RunTimeErrorMeaning run_time_error_meanings[] = {
    {2, "файл не знайдено"},
    {3, "шлях не знайдено"},
    {4, "забагато відкритих файлів"},
    {5, "доступ до файлу заборонено"},
    {100, "помилка читання з диска"},
    {101, "помилка запису на диск"},
    {102, "файлу не призначено імені"},
    {103, "файл не відкрито"},
    {104, "файл не відкрито для читання"},
    {105, "файл не відкрито для запису"},
    {106, "неправильний формат числа"},
    {150, "диск захищено від запису"},
    {162, "збій пристрою"},
    {200, "ділення на нуль"},
    {201, "вихід за межі діапазону"},
    {202, "переповнення стека"},
    {203, "нестача пам'яті"},
    {204, "неправильна операція з вказівником"},
    {205, "переповнення дійсного числа"},
    {206, "зникнення порядку дійсного числа"},
    {207, "неправильна операція з дійсним числом"},
    {215, "арифметичне переповнення"},
    {216, "загальний збій захисту"},
    {217, "необроблений виняток"},
};

// Has to be computed here: the header declares the array without a size, so sizeof works only
// beside the initializer. A new row is counted automatically.
const int run_time_error_meaning_count =
    static_cast<int>(sizeof run_time_error_meanings / sizeof run_time_error_meanings[0]);

const RunTimeErrorMeaning* find_run_time_error_meaning(int number) {
    for (int i = 0; i < run_time_error_meaning_count; ++i) {
        // The stored uint8_t widens to int, so 258 is not mistaken for 2. The returned pointer
        // refers to the static table and must not be freed.
        if (run_time_error_meanings[i].number == number) return &run_time_error_meanings[i];
    }
    // Reached for gaps such as 107, and for negative numbers.
    return nullptr;
}
