import unittest

from main import count


class CountTest(unittest.TestCase):
    def test_counts_lines_words_and_characters(self) -> None:
        self.assertEqual(count("one two\nthree\n"), (2, 3, 14))
        self.assertEqual(count(""), (0, 0, 0))


if __name__ == "__main__":
    unittest.main()
