
def unit_price(u, v):
    return u // 8 + v % 4


def line_value(a, b, c):
    y = unit_price(a % 1000, c)
    return y + a // 3 % 10 + abs(b - c % 20)


def order_value(a, b):
    x = line_value(a, b, a // b)
    return x + (1 if a > 500000 else -1 if a < 500000 else 0)


n = 0
for i in range(1, 1000001):
    n = n + order_value(i, 7)
print(n)
