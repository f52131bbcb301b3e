# 10,000,000 calls of a function with one parameter and one returned value.
def twice(x):
    return x * 2

s = 0
for i in range(1, 10000001):
    r = twice(i)
    s = s + r
print(s)
