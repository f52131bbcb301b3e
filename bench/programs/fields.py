# 3,000,000 passes copying the fields of one record into another.
class Record:
    __slots__ = ("code", "name", "qty", "price")

    def __init__(self, code, name, qty, price):
        self.code, self.name, self.qty, self.price = code, name, qty, price

src = Record(0, "widget", 12, 2.5)
dst = Record(0, "", 0, 0)
total = 0
for i in range(1, 3000001):
    src.code = i
    dst.code = src.code
    dst.name = src.name
    dst.qty = src.qty
    dst.price = src.price
    total = total + dst.qty
print(total)
